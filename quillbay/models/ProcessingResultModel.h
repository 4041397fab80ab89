// The processing results shown side by side, one row per image, as a list
// model for QML ("processingResultModel"): each row offers the output image
// through an image controller and the script's items through an
// SCResultModel; the model also publishes the acquisition statistics and the
// pixel under the mouse. Fed from any thread; rows are inserted and removed
// only in the model's (the GUI) thread.
#pragma once

#include <QAbstractListModel>
#include <QPointF>
#include <QVector>
#include <memory>
#include <mutex>
#include <vector>

#include "SCResultModel.h"
#include "quillbay/processing_result.h"
#include "zrb/ui/ImageController.h"

namespace Quillbay {

class ProcessingResultModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QVector<double> hoverPixelProcessed READ hoverPixelProcessed NOTIFY notifyHover)
    Q_PROPERTY(QVector<double> hoverPixelAcquired READ hoverPixelAcquired NOTIFY notifyHover)
    Q_PROPERTY(QPointF hoverPosition READ hoverPosition NOTIFY notifyHover)
    Q_PROPERTY(qulonglong processingTimeUs READ processingTimeUs NOTIFY notifyProcessingTimeUs)
    Q_PROPERTY(qulonglong imageCount READ imageCount NOTIFY notifyImageCount)
    Q_PROPERTY(qulonglong dataRateSample READ dataRateSample NOTIFY notifyDataRateSample)
    Q_PROPERTY(double fpsSample READ fpsSample NOTIFY notifyFpsSample)
    Q_PROPERTY(bool acquisitionActive READ acquisitionActive NOTIFY notifyAcquisitionActive)

public:
    enum Role { ImageRole = Qt::UserRole + 1, SCResultModelRole };
    using Results = std::vector<std::shared_ptr<const ProcessingResult>>;

    explicit ProcessingResultModel(QObject* parent = nullptr);
    ~ProcessingResultModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Result i goes to row i once that row exists; the statistics follow
    // the last result. The row count follows in the model's thread.
    void update(const Results& results);
    void setAcquisitionActive(bool active);

    QVector<double> hoverPixelProcessed() const;
    QVector<double> hoverPixelAcquired() const;
    QPointF hoverPosition() const;
    qulonglong processingTimeUs() const;
    qulonglong imageCount() const;
    qulonglong dataRateSample() const;
    double fpsSample() const;
    bool acquisitionActive() const;

    // Row entries made so far; they are kept when rows go.
    int entryCount() const;

    // From QML as the mouse moves over the view of row index.
    Q_INVOKABLE void setHoverData(QPointF point, QVector<double> vector, int index);

public slots:
    void adjustCount(int count);

signals:
    void notifyHover();
    void notifyProcessingTimeUs();
    void notifyImageCount();
    void notifyDataRateSample();
    void notifyFpsSample();
    void notifyAcquisitionActive();

private:
    template <class T>
    T locked(const T& member) const {
        std::lock_guard lock(mutex_);
        return member;
    }

    struct Entry {
        std::unique_ptr<Zrb::UI::Quick::ImageController> controller;
        std::unique_ptr<SCResultModel> items;
        std::shared_ptr<const ProcessingResult> result;
    };

    // Recursive: on the GUI thread, update hands items and images on with
    // the lock held, and views that react at once may read the model.
    mutable std::recursive_mutex mutex_;
    int rows_ = 0;
    std::vector<Entry> entries_;

    QVector<double> hoverPixelProcessed_;
    QVector<double> hoverPixelAcquired_;
    QPointF hoverPosition_;
    qulonglong processingTimeUs_ = 0;
    qulonglong imageCount_ = 0;
    qulonglong dataRateSample_ = 0;
    double fpsSample_ = 0.0;
    bool acquisitionActive_ = false;
};

}  // namespace Quillbay
