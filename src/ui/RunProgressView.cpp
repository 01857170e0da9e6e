#include "ui/RunProgressView.h"

#include "base/AnsiCodec.h"
#include "db/LinkWatch.h"
#include "replication/RunReportText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

namespace envio {

void RunProgressView::reset() {
    inFlight_.clear();
    read_ = 0;
    started_ = 0;
}

QString RunProgressView::shownName(const DestinationSummary& d) {
    // An entry without a name is told by its company code.
    return d.name.empty() ? fromAnsi(d.code) : fromAnsi(d.name);
}

WindowRunObserver::Show RunProgressView::reports() {
    WindowRunObserver::Show show;
    show.destinationConnecting = [this](const DestinationSummary& d) {
        inFlight_.push_back(d);
        showCaption();
    };
    show.eventsRead = [this](const DestinationSummary& d) {
        read_ += d.read;
        // A bar with no events to step through stays empty rather than turning into a busy indicator.
        bar_.setRange(0, std::max(read_, 1));
        bar_.setValue(std::min(started_, bar_.maximum()));
    };
    show.eventStarted = [this](const DestinationSummary&, const std::string& summary) {
        ++started_;
        eventSummary_.setText(fromAnsi(summary));
        bar_.setValue(std::min(started_, bar_.maximum()));
    };
    show.destinationDone = [this](const DestinationSummary& d) {
        const auto at = std::find_if(inFlight_.begin(), inFlight_.end(),
                                     [&](const DestinationSummary& f) { return f.position == d.position; });
        if (at != inFlight_.end())
            inFlight_.erase(at);
        if (!inFlight_.empty())
            showCaption();
    };
    return show;
}

void RunProgressView::showCaption() {
    // A long name gives up its middle, so that both of its ends still tell which company it is.
    const QFontMetrics metrics(caption_.font());
    const int room =
        std::max(120, caption_.width() / std::max<int>(1, static_cast<int>(inFlight_.size())) - 20);
    QString names;
    for (const DestinationSummary& d : inFlight_) {
        if (!names.isEmpty())
            names += QStringLiteral(", ");
        names += metrics.elidedText(shownName(d), Qt::ElideMiddle, room);
        if (d.unsaved)
            names += unsavedMark();
    }
    QString caption = transmittingCaption(names);
    // A server that has not answered for a second is named with the time it has been waited for.
    for (const LinkWatch::Waiting& waiting : LinkWatch::waiting(std::chrono::seconds(1))) {
        QString who = fromAnsi(waiting.label);
        if (waiting.label == "DBEnvio")
            who = QStringLiteral("la compañía origen");
        else if (const auto d =
                     std::find_if(inFlight_.begin(), inFlight_.end(),
                                  [&](const DestinationSummary& f) { return f.name == waiting.label; });
                 d != inFlight_.end())
            who = shownName(*d);
        caption += QStringLiteral("\nEsperando respuesta de %1 desde hace %2 s")
                       .arg(who)
                       .arg(waiting.waited.count());
    }
    if (caption_.text() != caption)
        caption_.setText(caption);
}

} // namespace envio
