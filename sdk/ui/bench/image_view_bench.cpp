// The image view's cost per image, and its behaviour under a fast producer.
// Needs an X server for the second part:
//   xvfb-run -a build/<dir>/bench/ui_image_view_bench
//
// 1. One Refresh plus paint of a 2448 x 2048 image (mono 8-bit and three
//    8-bit planes) in an 800 x 600 view, in Image and in Viewport mode, and
//    the ratio of the two (medians); Viewport mode must be at least 8 times
//    faster.
//    Then where the time goes: the kit's resample, the conversion and the
//    paint of each mode timed on their own.
// 2. A producer thread feeds one controller 1,000 images a second for three
//    seconds while three views in a shown window display it: uploads and
//    paints per view, the longest time the GUI thread spent on one event
//    (with the threaded render loop that includes waiting for the render
//    thread to sync) and on deliveries, and the most deliveries ever
//    waiting for the GUI thread (at most one, so never more than one
//    pending refresh per view).
// Exits with 1 when a bound is missed.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ZRCImg.h"
#include "test_support/median.h"
#include "zrb/image.h"
#include "zrb/kit_handle.h"
#include "zrb/ui/ImageController.h"
#include "zrb/ui/ImageViewDispatcher.h"
#include "zrb/ui/ImageViewItem.h"

namespace {

using Clock = std::chrono::steady_clock;
using Zrb::UI::UploadMode;
using Zrb::UI::Quick::ImageController;
using Zrb::UI::Quick::ImageViewItem;

std::shared_ptr<Zrb::Image> MakeImage(int32_t width, int32_t height, int32_t planes, int seed) {
    Zrb::KitHandle image;
    if (ZRCImgCreate(width, height, planes, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_PLANAR, image.out()) !=
        0) {
        throw std::runtime_error("cannot create an image");
    }
    std::vector<uint8_t> samples(static_cast<std::size_t>(width) * height);
    for (int32_t p = 0; p < planes; ++p) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<uint8_t>(i * (p + 1) + seed);
        }
        if (ZRCImgWritePlane(image.get(), p, samples.data(), 1, width) != 0) {
            throw std::runtime_error("cannot fill an image");
        }
    }
    return Zrb::Image::Adopt(std::move(image));
}

// Times each event the GUI thread handles, outermost events only.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool handled = QGuiApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const auto start = Clock::now();
        const QEvent::Type type = event->type();
        const bool handled = QGuiApplication::notify(receiver, event);
        const auto spent = Clock::now() - start;
        if (spent > longest_) {
            longest_ = spent;
            longestType_ = type;
        }
        if (type == QEvent::MetaCall) {
            calls_.push_back(spent);
        }
        --depth_;
        return handled;
    }

    Clock::duration Longest() const { return longest_; }
    QEvent::Type LongestType() const { return longestType_; }
    // Queued calls only, the controller's deliveries (which upload): the
    // median and the longest.
    std::pair<Clock::duration, Clock::duration> Calls() {
        if (calls_.empty()) {
            return {};
        }
        std::sort(calls_.begin(), calls_.end());
        return {calls_[calls_.size() / 2], calls_.back()};
    }
    void ResetLongest() {
        longest_ = {};
        calls_.clear();
    }

private:
    int depth_ = 0;
    Clock::duration longest_{};
    QEvent::Type longestType_ = QEvent::None;
    std::vector<Clock::duration> calls_;
};

class CountingView : public ImageViewItem {
public:
    using ImageViewItem::ImageViewItem;

    void paint(QPainter* painter) override {
        ++paints;
        ImageViewItem::paint(painter);
    }

    std::atomic<int> paints = 0;
    int uploads = 0;
};

template <class Work>
double Milliseconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of single runs: the cores are shared, so outliers are someone
// else's work.
template <class Work>
double MedianMilliseconds(int rounds, Work&& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        times.push_back(Milliseconds(work));
    }
    return TestSupport::median(std::move(times));
}

// One view on a controller holding a fixed image, painting into a screen of
// its size.
class RefreshedView {
public:
    RefreshedView(UploadMode mode, const std::shared_ptr<Zrb::Image>& image)
        : screen_(800, 600, QImage::Format_ARGB32_Premultiplied), painter_(&screen_) {
        view_.setSize({800, 600});
        view_.SetUploadMode(static_cast<int>(mode));
        view_.SetImage(&controller_);
        controller_.Refresh(image);
        Once();  // buffers allocated
    }

    void Once() {
        view_.Refresh();
        view_.paint(&painter_);
    }

private:
    ImageController controller_;
    ImageViewItem view_;
    QImage screen_;
    QPainter painter_;
};

// Medians of Image and Viewport mode, run in turns so that a busy spell of
// the machine falls on both.
std::pair<double, double> MillisecondsPerRefresh(int planes) {
    const auto image = MakeImage(2448, 2048, planes, 0);
    RefreshedView whole(UploadMode::Image, image);
    RefreshedView visible(UploadMode::Viewport, image);
    constexpr int kTurns = 40;
    constexpr int kViewportPerTurn = 5;
    std::vector<double> wholeTimes;
    std::vector<double> visibleTimes;
    for (int turn = 0; turn < kTurns; ++turn) {
        wholeTimes.push_back(Milliseconds([&] { whole.Once(); }));
        for (int i = 0; i < kViewportPerTurn; ++i) {
            visibleTimes.push_back(Milliseconds([&] { visible.Once(); }));
        }
    }
    return {TestSupport::median(wholeTimes), TestSupport::median(visibleTimes)};
}

// The steps of one Refresh plus paint, each on its own, with the view's
// rectangles of the first part: 2448 x 2048 fitted into 800 x 600 is drawn
// at (41.4, 0) in 717.2 x 600, so Viewport mode resamples to 717 x 600.
void Stages(int planes) {
    const auto image = MakeImage(2448, 2048, planes, 0);
    const QRectF target(800.0 * 0.5 - 2448.0 * 600.0 / 2048.0 * 0.5, 0.0, 2448.0 * 600.0 / 2048.0,
                        600.0);
    const int32_t width = static_cast<int32_t>(target.width());
    QImage screen(800, 600, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&screen);
    const auto paint = [&](std::vector<uint8_t>& buffer, int32_t w, int32_t h, QRectF source) {
        const QImage view(buffer.data(), w, h, w * 4, QImage::Format_RGB32);
        painter.drawImage(target, view, source);
    };

    std::vector<uint8_t> whole(2448u * 2048u * 4u);
    const double imageConvert =
        MedianMilliseconds(40, [&] { Zrb::UI::Private::ConvertToArgb(*image, whole); });
    const double imagePaint = MedianMilliseconds(40, [&] {
        paint(whole, 2448, 2048, {0, 0, 2448, 2048});
    });

    std::shared_ptr<Zrb::Image> map;
    const double resample = MedianMilliseconds(200, [&] {
        map = image->CreateImageMap({0, 0, 2447, 2047}, width, 600);
    });
    std::vector<uint8_t> visible(static_cast<std::size_t>(width) * 600u * 4u);
    const double viewportConvert =
        MedianMilliseconds(200, [&] { Zrb::UI::Private::ConvertToArgb(*map, visible); });
    const double viewportPaint = MedianMilliseconds(200, [&] {
        paint(visible, width, 600, {0.0, 0.0, 1.0 * width, 600});
    });
    std::printf(
        "  %-22s Image: convert %.3f, paint %.3f; Viewport: resample %.3f, convert "
        "%.3f, paint %.3f ms\n",
        planes == 1 ? "mono 8-bit" : "three 8-bit planes", imageConvert, imagePaint, resample,
        viewportConvert, viewportPaint);
}

bool RefreshCost() {
    bool ok = true;
    std::printf("Refresh + paint, 2448 x 2048 in 800 x 600 (panorama)\n");
    for (int planes : {1, 3}) {
        const auto [image, viewport] = MillisecondsPerRefresh(planes);
        const double ratio = image / viewport;
        std::printf("  %-22s Image %8.3f ms   Viewport %7.3f ms   ratio %5.1f%s\n",
                    planes == 1 ? "mono 8-bit" : "three 8-bit planes", image, viewport, ratio,
                    ratio >= 8.0 ? "" : "   (below 8)");
        ok = ok && ratio >= 8.0;
    }
    std::printf("Where the time goes\n");
    for (int planes : {1, 3}) {
        Stages(planes);
    }
    return ok;
}

bool FastProducer(TimedApplication& app) {
    constexpr int kViews = 3;
    constexpr int kRate = 1000;
    constexpr auto kDuration = std::chrono::seconds(3);

    QQuickWindow window;
    window.resize(1200, 400);
    ImageController controller;
    std::vector<std::unique_ptr<CountingView>> views;
    for (int i = 0; i < kViews; ++i) {
        auto view = std::make_unique<CountingView>(window.contentItem());
        view->setPosition({400.0 * i, 0});
        view->setSize({400, 400});
        view->SetUploadMode(static_cast<int>(UploadMode::Viewport));
        view->SetImage(&controller);
        QObject::connect(&controller, &ImageController::NotifyRefreshImage, view.get(),
                         [v = view.get()] { ++v->uploads; });
        views.push_back(std::move(view));
    }
    window.show();

    std::vector<std::shared_ptr<Zrb::Image>> images;
    for (int i = 0; i < 8; ++i) {
        images.push_back(MakeImage(1280, 1024, 1, i));
    }
    // Settle the window before measuring.
    controller.Refresh(images.front());
    const auto settle = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < settle) {
        app.processEvents(QEventLoop::AllEvents, 10);
    }
    for (auto& view : views) {
        view->paints = 0;
        view->uploads = 0;
    }
    app.ResetLongest();

    std::atomic<bool> done = false;
    std::atomic<int> published = 0;
    std::atomic<int> mostPending = 0;
    std::thread producer([&] {
        const auto start = Clock::now();
        const auto end = start + kDuration;
        auto next = start;
        for (int i = 0; Clock::now() < end; ++i) {
            controller.Refresh(images[static_cast<std::size_t>(i) % images.size()]);
            ++published;
            mostPending = std::max(mostPending.load(), controller.PendingDeliveries());
            next += std::chrono::microseconds(1000000 / kRate);
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    while (!done) {
        app.processEvents(QEventLoop::AllEvents, 10);
    }
    producer.join();
    app.processEvents();
    const std::chrono::duration<double, std::milli> longest = app.Longest();

    std::printf(
        "\nProducer at %d images/s for %lld s, %d views (Viewport mode, 1280 x 1024 in "
        "400 x 400)\n",
        kRate, static_cast<long long>(kDuration.count()), kViews);
    std::printf("  images published          %d\n", published.load());
    for (int i = 0; i < kViews; ++i) {
        std::printf("  view %d                    %d uploads, %d paints\n", i + 1,
                    views[static_cast<std::size_t>(i)]->uploads,
                    views[static_cast<std::size_t>(i)]->paints.load());
    }
    using Milliseconds = std::chrono::duration<double, std::milli>;
    const auto [medianCall, longestCall] = app.Calls();
    std::printf("  longest GUI event         %.2f ms (event type %d)\n", longest.count(),
                static_cast<int>(app.LongestType()));
    std::printf("  delivery (three uploads)  median %.3f ms, longest %.2f ms\n",
                Milliseconds(medianCall).count(), Milliseconds(longestCall).count());
    std::printf("  most pending refreshes    %d per view\n", mostPending.load());
    const bool ok = mostPending.load() <= 1 && controller.PendingDeliveries() == 0;
    if (!ok) {
        std::printf("  more than one pending refresh per view\n");
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    const bool cost = RefreshCost();
    const bool producer = FastProducer(app);
    return cost && producer ? 0 : 1;
}
