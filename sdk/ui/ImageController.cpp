/*
 * Holds the image a QML view shows and tells the view when to read it again. Refresh and Clear
 * change the slot image_; when the slot reports a change, Arrange gets NotifyRefreshImage emitted
 * on the controller's own thread. The property getters read the image returned by CurrentImage and
 * turn any kit exception into a logged zero.
 */
#include "zrb/ui/ImageController.h"

#include <QThread>
#include <QtDebug>
#include <exception>
#include <utility>

namespace Zrb::UI::Quick {

namespace {

// QML bindings read the properties: a kit failure must not leave them.
template <class Read>
int ReadOrZero(const char* property, Read&& read) noexcept {
    try {
        return read();
    } catch (const std::exception& error) {
        qCritical("ImageController: cannot read the image's %s: %s", property, error.what());
    } catch (...) {
        qCritical("ImageController: cannot read the image's %s", property);
    }
    return 0;
}

}  // namespace

ImageController::ImageController(QObject* parent) : QObject(parent) {}

void ImageController::Refresh(std::shared_ptr<Image> image) {
    // A false result from Publish means nothing changed, and then no signal is sent.
    if (image_.Publish(std::move(image))) {
        Arrange();
    }
}

void ImageController::Clear() {
    if (image_.Clear()) {
        Arrange();
    }
}

void ImageController::Arrange() {
    // On the owner thread the signal goes out at once. From any other thread the delivery is
    // queued to this object's event loop, so QML only ever sees the signal on its own thread.
    if (QThread::currentThread() == thread()) {
        Deliver();
        return;
    }
    // queued_ counts deliveries that are posted but have not run yet; the lambda decrements it
    // when it runs.
    ++queued_;
    QMetaObject::invokeMethod(
        this,
        [this] {
            --queued_;
            Deliver();
        },
        Qt::QueuedConnection);
}

void ImageController::Deliver() {
    image_.BeginDelivery();
    emit NotifyRefreshImage();
}

bool ImageController::HasImage() const {
    return image_.Inspect([](const Image* image) { return image != nullptr; });
}

int ImageController::Width() const {
    const auto image = CurrentImage();
    // A missing image reads as 0 without calling the kit at all.
    return image ? ReadOrZero("width", [&] { return image->Width(); }) : 0;
}

int ImageController::Height() const {
    const auto image = CurrentImage();
    return image ? ReadOrZero("height", [&] { return image->Height(); }) : 0;
}

int ImageController::PlanesCount() const {
    const auto image = CurrentImage();
    return image ? ReadOrZero("number of planes", [&] { return image->PlaneCount(); }) : 0;
}

}  // namespace Zrb::UI::Quick
