// The object through which an image reaches any number of image views: a
// producer, in any thread, hands it a new image, and the views connected to
// it refresh in the controller's (the GUI) thread.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>

#include "zrb/image.h"
#include "zrb/ui/latest_slot.h"

namespace Zrb::UI::Quick {

class ImageController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int width READ Width NOTIFY NotifyRefreshImage)
    Q_PROPERTY(int height READ Height NOTIFY NotifyRefreshImage)
    Q_PROPERTY(int planesCount READ PlanesCount NOTIFY NotifyRefreshImage)

public:
    explicit ImageController(QObject* parent = nullptr);

    // Sets a new image (a null image is ignored) and tells the views. From
    // another thread one delivery is queued to the controller's thread
    // unless one is already waiting, and it emits NotifyRefreshImage for the
    // newest image, so a fast producer never piles up work there. From the
    // controller's own thread the signal is emitted at once, or by the
    // waiting delivery when there is one.
    void Refresh(std::shared_ptr<Image> image);
    // Drops the image and tells the views as Refresh does; nothing when
    // there is none.
    void Clear();

    // Null until the first image.
    std::shared_ptr<Image> CurrentImage() const { return image_.Current(); }
    // Taken under the controller's lock, for callers that hold a lock of
    // their own which orders before it.
    bool HasImage() const;

    // 0 without an image, and when the image cannot tell (logged
    // critically).
    int Width() const;
    int Height() const;
    int PlanesCount() const;

    // Deliveries queued from other threads and not yet started: 0 or 1.
    int PendingDeliveries() const noexcept { return queued_.load(); }

signals:
    // A redraw of the current image is wanted.
    void NotifyRefresh();
    // A new image was set.
    void NotifyRefreshImage();

private:
    // After a change of the slot that asks for a delivery.
    void Arrange();
    void Deliver();

    LatestSlot<Image> image_;
    std::atomic<int> queued_{0};
};

}  // namespace Zrb::UI::Quick
