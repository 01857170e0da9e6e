/*
 * Builds five labels into the status bar, the verification label hidden until setVerified has
 * destinations to show. The last run's line is kept whole in lastRunLine_ and cut to the label's
 * width by elideLastRun, which runs after each setLastRun and, through the event filter, after
 * each resize of the label. mousePressEvent compares the click with the labels' geometries: a
 * click on the last-run label opens or refreshes the LastRunWindow, built once on the top window,
 * and a click on the visible verification label emits verifiedClicked.
 */
#include "ui/RunStatusBar.h"

#include "base/AnsiCodec.h"
#include "replication/RunReportText.h"
#include "ui/LastRunWindow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <algorithm>

namespace envio {

// The labels are created with the bar as their parent, so they go when the bar does.
RunStatusBar::RunStatusBar(QWidget* parent)
    : QStatusBar(parent), origin_(new QLabel(this)), pending_(new QLabel(this)), nextRun_(new QLabel(this)),
      lastRunLabel_(new QLabel(this)), verified_(new QLabel(this)) {
    setSizeGripEnabled(false);
    origin_->setObjectName(QStringLiteral("statusOrigin"));
    pending_->setObjectName(QStringLiteral("statusPending"));
    nextRun_->setObjectName(QStringLiteral("statusNextRun"));
    lastRunLabel_->setObjectName(QStringLiteral("statusLastRun"));
    verified_->setObjectName(QStringLiteral("statusVerified"));
    // The last run's line takes the room left and gives up its end when there is not enough of it.
    lastRunLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lastRunLabel_->setMinimumWidth(40);
    // The filter lets the bar cut the line again each time the label's width changes.
    lastRunLabel_->installEventFilter(this);
    // The accents of capitals ("Último") rise above the font's ascent: the labels keep room for them.
    const QFontMetrics metrics(font());
    // If the capitals' tight box reaches 14 pixels above the baseline and the ascent is 12, each
    // label gets 3 pixels above its text; when the accents stay within the ascent, just 1.
    const int above =
        std::max(0, -metrics.tightBoundingRect(QStringLiteral("ÚÁÉÍÓÑ")).top() - metrics.ascent()) + 1;
    for (QLabel* label : {origin_, pending_, nextRun_, lastRunLabel_, verified_})
        label->setContentsMargins(0, above, 0, 1);
    addWidget(origin_);
    addWidget(pending_);
    addWidget(nextRun_);
    // Stretch 1 gives the last run's label the width the other labels leave over.
    addWidget(lastRunLabel_, 1);
    addWidget(verified_);
    // Shown only once setVerified is given at least one destination.
    verified_->hide();
}

void RunStatusBar::setVerified(const std::vector<DestinationDrift>& destinations) {
    int level = 0;
    int different = 0;
    int unchecked = 0;
    QDateTime latest;
    QStringList tip;
    for (const DestinationDrift& d : destinations) {
        // level counts by d.level() alone, different needs a check that found a difference, and
        // unchecked counts each destination not checked.
        level += d.level() ? 1 : 0;
        different += d.checked && !d.level() ? 1 : 0;
        unchecked += d.checked ? 0 : 1;
        // latest ends as the newest valid check time, or stays invalid when no destination has
        // one.
        if (d.checkedAt.isValid() && (!latest.isValid() || d.checkedAt > latest))
            latest = d.checkedAt;
        QString line = fromAnsi(d.caption()) + QStringLiteral(": ") +
                       (!d.checked  ? QStringLiteral("sin verificar")
                        : d.level() ? QStringLiteral("igual al origen")
                                    : QStringLiteral("diferente del origen"));
        if (d.checkedAt.isValid())
            line += QStringLiteral(" (") + QLocale::system().toString(d.checkedAt, QLocale::ShortFormat) +
                    QLatin1Char(')');
        tip << line;
    }
    // "Verificadas: 2 iguales, 1 diferente, 1 sin verificar"
    QString text = QStringLiteral("Verificadas: %1 %2").arg(level).arg(level == 1 ? "igual" : "iguales");
    if (different > 0)
        text += QStringLiteral(", %1 %2").arg(different).arg(different == 1 ? "diferente" : "diferentes");
    if (unchecked > 0)
        text += QStringLiteral(", %1 sin verificar").arg(unchecked);
    // The text shows only the latest check's time; each tooltip line carries its own date and
    // time.
    if (latest.isValid())
        text += QStringLiteral(" (") + QLocale::system().toString(latest.time(), QLocale::ShortFormat) +
                QLatin1Char(')');
    verified_->setText(text);
    // With 15 destinations the tooltip keeps the first 12 lines and adds one pointing to the
    // click; with 12 or fewer every line stays.
    if (tip.size() > static_cast<qsizetype>(kTipLines))
        tip = tip.mid(0, static_cast<qsizetype>(kTipLines))
              << QStringLiteral("… (un clic las muestra todas)");
    verified_->setToolTip(tip.join(QLatin1Char('\n')));
    // An empty list hides the label, and mousePressEvent then ignores clicks where it would be.
    verified_->setVisible(!destinations.empty());
}

void RunStatusBar::setOrigin(const QString& code, const QString& name) {
    // trimmed drops the blank an empty name leaves: code "001" with no name gives "Origen: 001".
    origin_->setText(QStringLiteral("Origen: %1 %2").arg(code, name).trimmed());
}

void RunStatusBar::setPending(const std::optional<PendingFigures>& figures, bool noRetry) {
    if (!figures) {
        pending_->clear();
        pending_->setToolTip(QString());
        return;
    }
    QString text = QStringLiteral("Pendientes: %1").arg(figures->pending.count);
    // The ignored count is added only when there is at least one.
    if (figures->ignored.count > 0)
        text += QStringLiteral(" (ignorados: %1)").arg(figures->ignored.count);
    pending_->setText(text);
    QString covers = QStringLiteral("Pendientes: los eventos que el pr\u00f3ximo env\u00edo mandar\u00eda a "
                                    "las compa\u00f1\u00edas de la "
                                    "lista de destinos, art\u00edculos (tipo 101, letra I) incluidos");
    // Both sentences of the tooltip change with noRetry, so it is rebuilt on every call.
    covers += noRetry ? QStringLiteral(", sin los que ya tienen un error anotado.") : QStringLiteral(".");
    covers += QStringLiteral("\nIgnorados: los que ning\u00fan env\u00edo manda y quedan pendientes: "
                             "art\u00edculos con otra letra");
    covers += noRetry ? QStringLiteral(" y, con \u00abNo reintentar errores\u00bb, los que tienen un error.")
                      : QStringLiteral(".");
    pending_->setToolTip(covers);
}

void RunStatusBar::setNextRun(std::optional<std::chrono::seconds> in) {
    if (!in) {
        nextRun_->clear();
        return;
    }
    // Minutes are not capped at 60: 3725 seconds show as "62:05".
    nextRun_->setText(QStringLiteral("Próximo envío en %1:%2")
                          .arg(in->count() / 60)
                          .arg(in->count() % 60, 2, 10, QLatin1Char('0')));
}

void RunStatusBar::holdNextRun() {
    nextRun_->setText(QStringLiteral("Próximo envío al cerrar la ventana"));
}

void RunStatusBar::setLastRun(const std::vector<DestinationSummary>& destinations) {
    // Kept for the click that opens the window and for a window already open.
    lastRun_ = destinations;
    lastRunLine_ = destinations.empty() ? QStringLiteral("Último envío: sin compañías destino")
                                        : QStringLiteral("Último envío: ") + runReportLine(destinations);
    // The tooltip stays short enough for any screen; the whole list is one click away.
    std::vector<DestinationSummary> first = inListOrder(destinations);
    // With 20 destinations more is 8: the first 12 in list order go into the tooltip, followed by
    // "… y 8 más.".
    const std::size_t more = first.size() > kTipLines ? first.size() - kTipLines : 0;
    first.resize(first.size() - more);
    QString tip = runReportText(first);
    if (more > 0)
        tip += QStringLiteral("\n… y %1 más.").arg(more);
    if (!destinations.empty())
        tip += QStringLiteral("\nHaga clic para ver el envío completo.");
    lastRunLabel_->setToolTip(tip);
    lastRunLabel_->setCursor(destinations.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    elideLastRun();
    // An open window follows the new run; a hidden or not yet built one waits for the next click.
    if (lastRunWindow_ && lastRunWindow_->isVisible())
        lastRunWindow_->showRun(lastRun_);
}

void RunStatusBar::showLastRun() {
    if (lastRun_.empty())
        return;
    // Built on the first click and reused after, so repeated clicks show the one window.
    if (!lastRunWindow_)
        lastRunWindow_ = new LastRunWindow(window());
    lastRunWindow_->showRun(lastRun_);
}

QString RunStatusBar::lastRunText() const {
    return lastRunLine_;
}

void RunStatusBar::notice(const QString& text) {
    showMessage(text);
}

void RunStatusBar::mousePressEvent(QMouseEvent* event) {
    // Both checks compare the press with the labels' geometries, and the base handler runs after
    // either.
    if (event->button() == Qt::LeftButton && lastRunLabel_->geometry().contains(event->position().toPoint()))
        showLastRun();
    if (event->button() == Qt::LeftButton && verified_->isVisible() &&
        verified_->geometry().contains(event->position().toPoint()))
        emit verifiedClicked();
    QStatusBar::mousePressEvent(event);
}

bool RunStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // Returning the base class's answer lets the resize go on to the label itself.
    if (watched == lastRunLabel_ && event->type() == QEvent::Resize)
        elideLastRun();
    return QStatusBar::eventFilter(watched, event);
}

void RunStatusBar::elideLastRun() {
    // The width is taken as at least 40 pixels, the label's minimum, so a label not yet laid out
    // still shows the start of the line.
    lastRunLabel_->setText(lastRunLabel_->fontMetrics().elidedText(lastRunLine_, Qt::ElideRight,
                                                                   std::max(40, lastRunLabel_->width())));
}

} // namespace envio
