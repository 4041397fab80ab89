#include "zrb/ui/ImageController.h"

#include <QThread>
#include <utility>

namespace Zrb::UI::Quick {

ImageController::ImageController(QObject* parent) : QObject(parent) {}

void ImageController::Refresh(std::shared_ptr<Image> image) {
    if (!image_.Publish(std::move(image))) {
        return;
    }
    if (QThread::currentThread() == thread()) {
        Deliver();
        return;
    }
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
    return image ? image->Width() : 0;
}

int ImageController::Height() const {
    const auto image = CurrentImage();
    return image ? image->Height() : 0;
}

int ImageController::PlanesCount() const {
    const auto image = CurrentImage();
    return image ? image->PlaneCount() : 0;
}

}  // namespace Zrb::UI::Quick
