/*
 * Carries each run report over to the window's thread as a queued call on the window object.
 * Progress reports are posted and return at once. A refusal or a missing journal directory goes
 * through call(), which blocks the reporting thread until the window has run the task or close()
 * is called. The mutex guards closed_ and each call's done flag.
 */
#include "ui/WindowRunObserver.h"

#include <QMetaObject>
#include <memory>

namespace envio {

void WindowRunObserver::post(std::function<void()> task) {
    QMetaObject::invokeMethod(&window_, std::move(task), Qt::QueuedConnection);
}

void WindowRunObserver::call(std::function<void()> task) {
    // The flag is shared with the queued task, so it stays alive even when close() releases the
    // wait and this frame returns before the task runs.
    auto done = std::make_shared<bool>(false);
    {
        const std::lock_guard guard(lock_);
        if (closed_)
            return;
    }
    post([this, task = std::move(task), done] {
        {
            const std::lock_guard guard(lock_);
            // Checked again on the window's thread: a task still queued when close() comes is
            // dropped without running.
            if (closed_)
                return;
        }
        task();
        const std::lock_guard guard(lock_);
        *done = true;
        answered_.notify_all();
    });
    std::unique_lock guard(lock_);
    answered_.wait(guard, [&] { return *done || closed_; });
}

void WindowRunObserver::close() {
    const std::lock_guard guard(lock_);
    closed_ = true;
    answered_.notify_all();
}

void WindowRunObserver::destinationConnecting(const DestinationSummary& d) {
    post([this, d] { show_.destinationConnecting(d); });
}

void WindowRunObserver::eventsRead(const DestinationSummary& d) {
    post([this, d] { show_.eventsRead(d); });
}

void WindowRunObserver::eventStarted(const DestinationSummary& d, const std::string& summary) {
    post([this, d, summary] { show_.eventStarted(d, summary); });
}

void WindowRunObserver::eventRefused(const DestinationSummary&, const std::string&,
                                     const std::string& boxText) {
    call([this, boxText] { show_.refusal(boxText); });
}

void WindowRunObserver::destinationDone(const DestinationSummary& d) {
    post([this, d] { show_.destinationDone(d); });
}

void WindowRunObserver::journalDirectoryMissing() {
    call([this] { show_.directoryMissing(); });
}

} // namespace envio
