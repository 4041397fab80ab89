/*
 * Keeps one row per processing result for QML, each row pairing an image controller with an
 * SCResultModel, together with the latest statistics and hover pixel values, all guarded by one
 * recursive mutex. update may be called from any thread: it hands the new row count to
 * adjustCount, directly on the model's thread and through a queued call otherwise, then fills only
 * the entries that already exist and notes which statistics changed. Signals go out only after the
 * lock is released. Entries are never erased: a shrink keeps them and clears the image and result
 * of every entry, and a later growth reuses them before making new ones.
 */
#include "ProcessingResultModel.h"

#include <QThread>
#include <QtDebug>
#include <cmath>
#include <exception>
#include <utility>

#include "zrb/ui/pixel_values.h"

namespace Quillbay {

namespace {

// Assigns only when the value differs and reports whether it did, so each notify signal goes out
// only on a real change; for the double fps this is exact equality.
template <class T>
bool store(T& stored, const T& value) {
    if (stored == value) {
        return false;
    }
    stored = value;
    return true;
}

// QML asks as the mouse moves: a kit failure must not leave the call.
QVector<double> PixelValuesOf(const Zrb::Image& image, QPointF point) {
    // Any exception from the kit is logged with qCritical and becomes an empty vector, so a failed
    // read shows no acquired pixel instead of leaving the call QML made.
    try {
        const auto values = Zrb::UI::PixelValuesAt(image, point.x(), point.y());
        return QVector<double>(values.begin(), values.end());
    } catch (const std::exception& error) {
        qCritical("cannot read the acquired pixel: %s", error.what());
    } catch (...) {
        qCritical("cannot read the acquired pixel");
    }
    return {};
}

}  // namespace

ProcessingResultModel::ProcessingResultModel(QObject* parent) : QAbstractListModel(parent) {}

ProcessingResultModel::~ProcessingResultModel() = default;

// Answers rows_, the count published on the model's thread, not entries_.size(); after a shrink
// there are more entries than rows.
int ProcessingResultModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    return rows_;
}

QVariant ProcessingResultModel::data(const QModelIndex& index, int role) const {
    std::lock_guard lock(mutex_);
    // A row at or past rows_ answers an invalid QVariant even when its entry exists, so views
    // never see entries beyond the published rows.
    if (!index.isValid() || index.row() >= rows_) {
        return {};
    }
    const Entry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case ImageRole:
            // The pointers stay valid as long as the model, because each entry owns its objects
            // through unique_ptr and entries are never erased.
            return QVariant::fromValue(static_cast<QObject*>(entry.controller.get()));
        case SCResultModelRole:
            return QVariant::fromValue(static_cast<QObject*>(entry.items.get()));
        default:
            return {};
    }
}

QHash<int, QByteArray> ProcessingResultModel::roleNames() const {
    return {{ImageRole, "image"}, {SCResultModelRole, "scResultModel"}};
}

// Must run on the model's thread, since the begin/end row calls reach attached views; update
// routes it there. A negative or unchanged count does nothing. Example: going from 3 rows to 1
// removes rows 1 to 2, while entries_.size() stays 3.
void ProcessingResultModel::adjustCount(int count) {
    const int rows = rowCount();
    if (count == rows || count < 0) {
        return;
    }
    if (count < rows) {
        beginRemoveRows({}, count, rows - 1);
        {
            std::lock_guard lock(mutex_);
            // Every entry is cleared, including those still shown, so after any shrink the
            // remaining rows show no image until the next update fills them.
            for (Entry& entry : entries_) {
                entry.controller->Clear();
                entry.result.reset();
            }
            rows_ = count;
        }
        endRemoveRows();
        return;
    }
    // Growing reuses the kept entries first and appends new controller and item-model pairs only
    // past entries_.size().
    beginInsertRows({}, rows, count - 1);
    {
        std::lock_guard lock(mutex_);
        rows_ = count;
        while (entries_.size() < static_cast<std::size_t>(rows_)) {
            entries_.push_back({std::make_unique<Zrb::UI::Quick::ImageController>(),
                                std::make_unique<SCResultModel>(), nullptr});
        }
    }
    endInsertRows();
}

// When called from a worker thread, the row change is only queued, so a result whose entry does
// not exist yet is skipped this time. Statistics of the results that do land change at once, and
// their signals go out on the calling thread.
void ProcessingResultModel::update(const Results& results) {
    const auto count = static_cast<int>(results.size());
    if (QThread::currentThread() == thread()) {
        adjustCount(count);
    } else {
        QMetaObject::invokeMethod(
            this, [this, count] { adjustCount(count); }, Qt::QueuedConnection);
    }

    bool processingTimeChanged = false;
    bool imageCountChanged = false;
    bool dataRateChanged = false;
    bool fpsChanged = false;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < results.size() && i < entries_.size(); ++i) {
            const auto& result = results[i];
            Entry& entry = entries_[i];
            // A null result leaves its entry and the statistics as they were.
            if (!result) {
                continue;
            }
            entry.items->update(result->items);
            // entry.result feeds the hover's acquired pixel, so it is replaced only together with
            // an image; a result without an image updates only the items.
            if (result->image) {
                entry.controller->Refresh(result->image);
                entry.result = result;
            }
            // Each non-null result overwrites the statistics in turn, so the last one that lands
            // is the one kept.
            processingTimeChanged |= store(processingTimeUs_, qulonglong{result->processingTimeUs});
            if (const auto& acquired = result->acquisition) {
                imageCountChanged |= store(imageCount_, qulonglong{acquired->imageCount});
                dataRateChanged |= store(dataRateSample_, qulonglong{acquired->dataRateSample});
                fpsChanged |= store(fpsSample_, acquired->fpsSample);
            }
        }
    }
    // Outside the lock: a directly connected reader takes it again.
    if (processingTimeChanged) {
        emit notifyProcessingTimeUs();
    }
    if (imageCountChanged) {
        emit notifyImageCount();
    }
    if (dataRateChanged) {
        emit notifyDataRateSample();
    }
    if (fpsChanged) {
        emit notifyFpsSample();
    }
}

void ProcessingResultModel::setAcquisitionActive(bool active) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = store(acquisitionActive_, active);
    }
    if (changed) {
        emit notifyAcquisitionActive();
    }
}

// Always stores the position and QML's processed values and always signals. The acquired values
// are read only when index names an existing entry whose result carries an acquisition image;
// otherwise they keep their previous value.
void ProcessingResultModel::setHoverData(QPointF point, QVector<double> vector, int index) {
    {
        std::lock_guard lock(mutex_);
        hoverPosition_ = point;
        hoverPixelProcessed_ = std::move(vector);
        if (index >= 0 && static_cast<std::size_t>(index) < entries_.size()) {
            const auto& result = entries_[static_cast<std::size_t>(index)].result;
            if (result && result->acquisition && result->acquisition->image) {
                hoverPixelAcquired_ = PixelValuesOf(*result->acquisition->image, point);
            }
        }
    }
    emit notifyHover();
}

int ProcessingResultModel::entryCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

// Each getter copies its member under the mutex through locked, so a reader on another thread
// never sees a half-written value.
QVector<double> ProcessingResultModel::hoverPixelProcessed() const {
    return locked(hoverPixelProcessed_);
}

QVector<double> ProcessingResultModel::hoverPixelAcquired() const {
    return locked(hoverPixelAcquired_);
}

QPointF ProcessingResultModel::hoverPosition() const {
    return locked(hoverPosition_);
}

qulonglong ProcessingResultModel::processingTimeUs() const {
    return locked(processingTimeUs_);
}

qulonglong ProcessingResultModel::imageCount() const {
    return locked(imageCount_);
}

qulonglong ProcessingResultModel::dataRateSample() const {
    return locked(dataRateSample_);
}

double ProcessingResultModel::fpsSample() const {
    return locked(fpsSample_);
}

bool ProcessingResultModel::acquisitionActive() const {
    return locked(acquisitionActive_);
}

}  // namespace Quillbay
