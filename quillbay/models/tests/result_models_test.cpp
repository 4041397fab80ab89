// The result models: what QML reads from them, which signals they send, and
// how rows follow results handed over from a worker thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRectF>
#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ProcessingResultModel.h"
#include "SCResultModel.h"
#include "ZRCImg.h"
#include "kit_test/kit_faults.h"
#include "test_support/critical_log.h"
#include "zrb/kit_handle.h"

namespace {

using Quillbay::AcquisitionResult;
using Quillbay::ProcessingResult;
using Quillbay::ProcessingResultModel;
using Quillbay::ResultItem;
using Quillbay::SCResultModel;
using Zrb::UI::Quick::ImageController;

// A one-plane 8-bit image whose sample at (x, y) is 10 * y + x.
std::shared_ptr<Zrb::Image> makeRamp(int32_t width, int32_t height) {
    // The width is used as the plane stride when writing, so samples are packed row after row with
    // no padding.
    Zrb::KitHandle image;
    if (ZRCImgCreate(width, height, 1, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_PLANAR, image.out()) != 0) {
        throw std::runtime_error("cannot create an image");
    }
    std::vector<uint8_t> samples(static_cast<std::size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            samples[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(10 * y + x);
        }
    }
    if (ZRCImgWritePlane(image.get(), 0, samples.data(), 1, width) != 0) {
        throw std::runtime_error("cannot fill an image");
    }
    return Zrb::Image::Adopt(std::move(image));
}

struct Statistics {
    uint64_t imageCount = 0;
    uint64_t dataRate = 0;
    double fps = 0.0;
    uint64_t processingTimeUs = 0;
};

// By default the result's own image and its acquisition image are the same 8 by 6 ramp, so a hover
// can read an acquired pixel.
std::shared_ptr<const ProcessingResult> makeResult(
    std::vector<ResultItem> items = {}, Statistics statistics = {},
    std::shared_ptr<Zrb::Image> image = makeRamp(8, 6)) {
    auto acquired = std::make_shared<AcquisitionResult>();
    acquired->image = image;
    acquired->imageCount = statistics.imageCount;
    acquired->dataRateSample = statistics.dataRate;
    acquired->fpsSample = statistics.fps;
    auto result = std::make_shared<ProcessingResult>();
    result->acquisition = std::move(acquired);
    result->image = std::move(image);
    result->items = std::move(items);
    result->processingTimeUs = statistics.processingTimeUs;
    return result;
}

ResultItem makeItem(std::wstring label, double x, double y, Quillbay::BoundingBox box = {}) {
    return ResultItem{box, std::move(label), {x, y}};
}

// Reads a row's image controller back through the role QML uses; the answer is null when the row
// is not published.
ImageController* controllerOf(const ProcessingResultModel& model, int row) {
    return qobject_cast<ImageController*>(
        model.data(model.index(row), ProcessingResultModel::ImageRole).value<QObject*>());
}

SCResultModel* itemsOf(const ProcessingResultModel& model, int row) {
    return qobject_cast<SCResultModel*>(
        model.data(model.index(row), ProcessingResultModel::SCResultModelRole).value<QObject*>());
}

// Joins before returning, so anything the work queued is still waiting in this thread's event
// queue until processEvents runs.
void runOnWorker(const std::function<void()>& work) {
    std::thread worker(work);
    worker.join();
}

// Qt::UserRole is 256, so the three roles are 257, 258 and 259. A non-ASCII label has to come
// through to QString unchanged.
TEST(SCResultModel, ItemsAsRolesWithAndWithoutABox) {
    SCResultModel model;
    model.update({makeItem(L"b\u00e4r", 3.5, 4.0, {1, 2, 11, 7}), makeItem(L"dot", 9, 8)});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), SCResultModel::PositionRole).toPointF(),
              QPointF(3.5, 4.0));
    EXPECT_EQ(model.data(model.index(0), SCResultModel::LabelRole).toString(),
              QString::fromUtf8("b\u00e4r"));
    EXPECT_EQ(model.data(model.index(0), SCResultModel::BoundingBoxRole).toRectF(),
              QRectF(1, 2, 10, 5));
    // A two-element script result has no box.
    EXPECT_EQ(model.data(model.index(1), SCResultModel::BoundingBoxRole).toRectF(),
              QRectF(0, 0, 0, 0));
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    // Row 2 is past the two items, so it has no label.
    EXPECT_FALSE(model.data(model.index(2), SCResultModel::LabelRole).isValid());
    const auto roles = model.roleNames();
    EXPECT_EQ(roles.value(257), "position");
    EXPECT_EQ(roles.value(258), "label");
    EXPECT_EQ(roles.value(259), "boundingBox");
}

// Traced: 0 to 3 rows is one insertion and one dataChanged; 3 to 3 is only a dataChanged; 3 to 1
// removes rows 1 to 2 and sends a dataChanged; 1 to 0 removes row 0 and sends no dataChanged. That
// gives 1 insertion, 2 removals and 3 data changes.
TEST(SCResultModel, RowsFollowTheItemsAndSameCountOnlyChangesData) {
    SCResultModel model;
    QSignalSpy inserted(&model, &SCResultModel::rowsInserted);
    QSignalSpy removed(&model, &SCResultModel::rowsRemoved);
    QSignalSpy changed(&model, &SCResultModel::dataChanged);
    model.update({makeItem(L"a", 1, 1), makeItem(L"b", 2, 2), makeItem(L"c", 3, 3)});
    model.update({makeItem(L"x", 1, 1), makeItem(L"y", 2, 2), makeItem(L"z", 3, 3)});
    model.update({makeItem(L"only", 5, 5)});
    model.update({});
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    EXPECT_EQ(changed.count(), 3);  // none for the empty list
    EXPECT_EQ(model.rowCount(), 0);
}

// The update runs on another thread, so the items are stored at once while the row change waits in
// this thread's queue until processEvents.
TEST(SCResultModel, UpdatesFromAWorkerQueueTheRowChange) {
    SCResultModel model;
    QSignalSpy inserted(&model, &SCResultModel::rowsInserted);
    QSignalSpy changed(&model, &SCResultModel::dataChanged);
    runOnWorker([&] { model.update({makeItem(L"a", 1, 1), makeItem(L"b", 2, 2)}); });
    // The items are there, the rows not yet: nothing reads past the rows.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0), SCResultModel::LabelRole).isValid());
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.data(model.index(1), SCResultModel::LabelRole).toString(), "b");
}

// The properties are read-only and each has a notify signal. The signals' method indexes must rise
// in the order they are declared.
TEST(ProcessingResultModel, RolesPropertiesAndSignalsInOrder) {
    ProcessingResultModel model;
    const auto roles = model.roleNames();
    EXPECT_EQ(roles.value(257), "image");
    EXPECT_EQ(roles.value(258), "scResultModel");
    const QMetaObject& meta = *model.metaObject();
    const QStringList properties = {"hoverPixelProcessed", "hoverPixelAcquired", "hoverPosition",
                                    "processingTimeUs",    "imageCount",         "dataRateSample",
                                    "fpsSample",           "acquisitionActive"};
    for (const QString& name : properties) {
        const int index = meta.indexOfProperty(name.toUtf8().constData());
        ASSERT_GE(index, 0) << name.toStdString();
        EXPECT_FALSE(meta.property(index).isWritable()) << name.toStdString();
        EXPECT_TRUE(meta.property(index).hasNotifySignal()) << name.toStdString();
    }
    std::vector<int> signalIndexes;
    for (const char* signal :
         {"notifyHover()", "notifyProcessingTimeUs()", "notifyImageCount()",
          "notifyDataRateSample()", "notifyFpsSample()", "notifyAcquisitionActive()"}) {
        signalIndexes.push_back(meta.indexOfSignal(signal));
        EXPECT_GE(signalIndexes.back(), 0) << signal;
    }
    EXPECT_TRUE(std::is_sorted(signalIndexes.begin(), signalIndexes.end()));
    EXPECT_GE(meta.indexOfMethod("setHoverData(QPointF,QVector<double>,int)"), 0);
    EXPECT_GE(meta.indexOfSlot("adjustCount(int)"), 0);
}

// Row 0 receives the result's image and its one item, and the four statistics take the values from
// Statistics{5, 2048, 29.5, 700}.
TEST(ProcessingResultModel, AnUpdateFillsTheRowAndPublishesTheStatistics) {
    ProcessingResultModel model;
    QSignalSpy inserted(&model, &ProcessingResultModel::rowsInserted);
    QSignalSpy count(&model, &ProcessingResultModel::notifyImageCount);
    QSignalSpy fps(&model, &ProcessingResultModel::notifyFpsSample);
    QSignalSpy rate(&model, &ProcessingResultModel::notifyDataRateSample);
    QSignalSpy time(&model, &ProcessingResultModel::notifyProcessingTimeUs);
    const auto result = makeResult({makeItem(L"one", 1, 2)}, {5, 2048, 29.5, 700});
    model.update({result});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_NE(controllerOf(model, 0), nullptr);
    EXPECT_EQ(controllerOf(model, 0)->CurrentImage(), result->image);
    ASSERT_NE(itemsOf(model, 0), nullptr);
    EXPECT_EQ(itemsOf(model, 0)->rowCount(), 1);
    EXPECT_EQ(model.imageCount(), 5u);
    EXPECT_EQ(model.dataRateSample(), 2048u);
    EXPECT_EQ(model.fpsSample(), 29.5);
    EXPECT_EQ(model.processingTimeUs(), 700u);
    EXPECT_EQ(model.property("imageCount").toULongLong(), 5u);
    // Row 1 is past the single published row.
    EXPECT_FALSE(model.data(model.index(1), ProcessingResultModel::ImageRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());

    // The same image count again: only what changed signals.
    model.update({makeResult({}, {5, 4096, 29.5, 700})});
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(fps.count(), 1);
    // Only the data rate differs in the second result (2048 to 4096), so only its signal goes out
    // again; the row count stays 1, so there is no second insertion.
    EXPECT_EQ(rate.count(), 2);
    EXPECT_EQ(time.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
}

// The first call makes two rows before the spies attach, so the second call with the same count
// must emit nothing.
TEST(ProcessingResultModel, AdjustCountToTheSameCountEmitsNothing) {
    ProcessingResultModel model;
    model.adjustCount(2);
    QSignalSpy inserted(&model, &ProcessingResultModel::rowsAboutToBeInserted);
    QSignalSpy removed(&model, &ProcessingResultModel::rowsAboutToBeRemoved);
    QSignalSpy reset(&model, &ProcessingResultModel::modelReset);
    QSignalSpy changed(&model, &ProcessingResultModel::dataChanged);
    model.adjustCount(2);
    EXPECT_EQ(inserted.count() + removed.count() + reset.count() + changed.count(), 0);
    EXPECT_EQ(model.rowCount(), 2);
}

// Two results on the GUI thread publish two rows at once. Shrinking to zero clears both
// controllers and removes rows 0 to 1. Growing back to two must hand out the very same controller
// and item-model objects, now without images.
TEST(ProcessingResultModel, ShrinkingToZeroClearsEveryImageAndGrowingReusesEntries) {
    ProcessingResultModel model;
    model.update({makeResult(), makeResult()});
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_TRUE(controllerOf(model, 0)->HasImage());
    ASSERT_TRUE(controllerOf(model, 1)->HasImage());
    SCResultModel* const firstItems = itemsOf(model, 0);
    SCResultModel* const secondItems = itemsOf(model, 1);
    ImageController* const firstController = controllerOf(model, 0);
    ImageController* const secondController = controllerOf(model, 1);
    QSignalSpy firstCleared(firstController, &ImageController::NotifyRefreshImage);

    QSignalSpy removed(&model, &ProcessingResultModel::rowsRemoved);
    model.adjustCount(0);
    EXPECT_EQ(firstCleared.count(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0), ProcessingResultModel::ImageRole).isValid());

    model.adjustCount(2);
    EXPECT_EQ(model.entryCount(), 2);
    EXPECT_EQ(itemsOf(model, 0), firstItems);
    EXPECT_EQ(itemsOf(model, 1), secondItems);
    EXPECT_EQ(controllerOf(model, 0), firstController);
    EXPECT_EQ(controllerOf(model, 1), secondController);
    EXPECT_FALSE(controllerOf(model, 0)->HasImage());
    EXPECT_FALSE(controllerOf(model, 1)->HasImage());
    // Without a result the entry has no acquired pixel either.
    model.setHoverData({1, 1}, {}, 0);
    EXPECT_TRUE(model.hoverPixelAcquired().isEmpty());
}

// Shrinking from 3 rows to 1 clears row 0 too, even though it stays published. The entry count
// stays 3.
TEST(ProcessingResultModel, ShrinkingKeepsTheRemainingRowsReadable) {
    ProcessingResultModel model;
    model.update({makeResult(), makeResult(), makeResult()});
    ImageController* const controller = controllerOf(model, 0);
    QSignalSpy cleared(controller, &ImageController::NotifyRefreshImage);
    model.adjustCount(1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(controllerOf(model, 0), controller);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_FALSE(controller->HasImage());
    EXPECT_EQ(model.entryCount(), 3);
}

// On the 8 by 6 ramp the sample at (x, y) is 10 * y + x. The test expects (2.7, 3.2) to read pixel
// (2, 3), giving 32, and (8, 6) to read the last pixel (7, 5), giving 57.
TEST(ProcessingResultModel, HoverReadsTheAcquiredPixelOfTheRow) {
    ProcessingResultModel model;
    model.update({makeResult({}, {}, makeRamp(8, 6))});
    QSignalSpy hover(&model, &ProcessingResultModel::notifyHover);
    struct Case {
        QPointF point;
        QVector<double> acquired;
    };
    const Case cases[] = {
        {{2.7, 3.2}, {32}},
        {{8.0, 6.0}, {57}},  // the right and bottom edges read the last pixel
        {{0.0, 0.0}, {0}},
    };
    for (const Case& c : cases) {
        model.setHoverData(c.point, {1.0, 2.0}, 0);
        EXPECT_EQ(model.hoverPosition(), c.point);
        EXPECT_EQ(model.hoverPixelProcessed(), (QVector<double>{1.0, 2.0}));
        EXPECT_EQ(model.hoverPixelAcquired(), c.acquired) << c.point.x() << "," << c.point.y();
    }
    EXPECT_EQ(hover.count(), 3);
}

// The injected failure of ZRCImgPlaneCount makes the pixel read throw. The hover must still store
// the position and the processed values and still signal, while logging the error and leaving the
// acquired values empty.
TEST(ProcessingResultModel, AHoverOverAPixelThatCannotBeReadIsLoggedAndStillSignalled) {
    ProcessingResultModel model;
    model.update({makeResult()});
    QSignalSpy hover(&model, &ProcessingResultModel::notifyHover);
    TestSupport::CriticalLog log;
    Contracts::Kit::Test::FailKitCall("ZRCImgPlaneCount", static_cast<int32_t>(ZRB_E_FAIL));
    model.setHoverData({1, 2}, {3.0}, 0);
    Contracts::Kit::Test::ClearKitFaults();
    EXPECT_EQ(hover.count(), 1);
    EXPECT_EQ(model.hoverPosition(), QPointF(1, 2));
    EXPECT_EQ(model.hoverPixelProcessed(), QVector<double>{3.0});
    EXPECT_TRUE(model.hoverPixelAcquired().isEmpty());
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"cannot read the acquired pixel: injected failure of "
                                       "ZRCImgPlaneCount"});
}

// Index -1 and indexes 1 and 7 name no entry when only one exists, so the acquired values from the
// first hover must stay untouched.
TEST(ProcessingResultModel, HoverOutsideTheEntriesUpdatesOnlyPositionAndProcessedPixel) {
    ProcessingResultModel model;
    model.update({makeResult()});
    model.setHoverData({1, 2}, {3.0}, 0);
    const QVector<double> acquired = model.hoverPixelAcquired();
    ASSERT_FALSE(acquired.isEmpty());
    QSignalSpy hover(&model, &ProcessingResultModel::notifyHover);
    for (int index : {-1, 1, 7}) {
        model.setHoverData({4, 5}, {6.0, 7.0}, index);
        EXPECT_EQ(model.hoverPosition(), QPointF(4, 5));
        EXPECT_EQ(model.hoverPixelProcessed(), (QVector<double>{6.0, 7.0}));
        EXPECT_EQ(model.hoverPixelAcquired(), acquired) << index;
    }
    EXPECT_EQ(hover.count(), 3);
}

// false is already the stored value, and the second true repeats it, so only the first true and
// the final false signal.
TEST(ProcessingResultModel, AcquisitionActiveSignalsOnlyOnChange) {
    ProcessingResultModel model;
    QSignalSpy active(&model, &ProcessingResultModel::notifyAcquisitionActive);
    model.setAcquisitionActive(false);
    model.setAcquisitionActive(true);
    model.setAcquisitionActive(true);
    model.setAcquisitionActive(false);
    EXPECT_EQ(active.count(), 2);
    EXPECT_FALSE(model.acquisitionActive());
}

// On the GUI thread, update sends the items' rowsInserted and the controller's refresh while
// holding the model's lock, so the reactions below take the recursive mutex again. Items are
// updated before the statistics, so the reaction sees the previous image count of 0 plus one
// entry, giving 1.
TEST(ProcessingResultModel, ViewsReactingToAnUpdateInTheGuiThreadMayReadTheModel) {
    ProcessingResultModel model;
    model.update({makeResult()});
    uint64_t seen = 99;
    QObject::connect(itemsOf(model, 0), &SCResultModel::rowsInserted,
                     [&] { seen = model.imageCount() + model.entryCount(); });
    QObject::connect(controllerOf(model, 0), &ImageController::NotifyRefreshImage,
                     [&] { (void)model.data(model.index(0), ProcessingResultModel::ImageRole); });
    model.update({makeResult({makeItem(L"a", 1, 1)}, {7, 0, 0.0, 0})});
    EXPECT_EQ(seen, 1u);  // the statistics of the previous result, one entry
}

// The first update from a worker finds no entry, so it is skipped entirely, statistics included;
// after processEvents the row exists but holds no image. The second update lands in that entry:
// the statistics change at once, while the items' row change and the image reach the view only
// after processEvents.
TEST(ProcessingResultModel, UpdatesFromAWorkerQueueTheRowsAndFillThemOnceTheyExist) {
    ProcessingResultModel model;
    QSignalSpy inserted(&model, &ProcessingResultModel::rowsInserted);
    QSignalSpy count(&model, &ProcessingResultModel::notifyImageCount);
    const auto first = makeResult({makeItem(L"a", 1, 1)}, {1, 10, 30.0, 5});
    runOnWorker([&] { model.update({first}); });
    // The row is queued to this thread; the result came before its entry.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(count.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_FALSE(controllerOf(model, 0)->HasImage());

    const auto second = makeResult({makeItem(L"b", 2, 2), makeItem(L"c", 3, 3)}, {2, 20, 30.0, 5});
    runOnWorker([&] { model.update({second}); });
    // The statistics come at once, with their signals on the worker's thread.
    EXPECT_EQ(model.imageCount(), 2u);
    EXPECT_EQ(count.count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(controllerOf(model, 0)->CurrentImage(), second->image);
    ASSERT_EQ(itemsOf(model, 0)->rowCount(), 2);
    EXPECT_EQ(itemsOf(model, 0)->data(itemsOf(model, 0)->index(1), SCResultModel::LabelRole), "c");
}

// Entry 0 exists before the worker starts, so every one of the 300 updates lands. Meanwhile the
// GUI thread keeps draining queued row changes and reading the model and hovering, which exercises
// the shared lock.
TEST(ProcessingResultModel, AStreamOfWorkerUpdatesWhileTheGuiThreadReads) {
    ProcessingResultModel model;
    model.adjustCount(1);
    constexpr uint64_t kResults = 300;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (uint64_t i = 1; i <= kResults; ++i) {
            model.update({makeResult({makeItem(L"x", double(i), 1)}, {i, i, 30.0, i})});
        }
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents();
        (void)model.data(model.index(0), ProcessingResultModel::ImageRole);
        (void)model.imageCount();
        model.setHoverData({1, 1}, {}, 0);
    }
    worker.join();
    // Drains the row changes still queued from the last updates before checking the final counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.imageCount(), kResults);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(itemsOf(model, 0)->rowCount(), 1);
}

}  // namespace
