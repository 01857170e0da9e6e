#include "ui/RunStatusBar.h"

#include "replication/RunReportText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

namespace envio {

RunStatusBar::RunStatusBar(QWidget* parent)
    : QStatusBar(parent), origin_(new QLabel(this)), pending_(new QLabel(this)), nextRun_(new QLabel(this)),
      lastRun_(new QLabel(this)) {
    setSizeGripEnabled(false);
    origin_->setObjectName(QStringLiteral("statusOrigin"));
    pending_->setObjectName(QStringLiteral("statusPending"));
    nextRun_->setObjectName(QStringLiteral("statusNextRun"));
    lastRun_->setObjectName(QStringLiteral("statusLastRun"));
    // The last run's line takes the room left and gives up its end when there is not enough of it.
    lastRun_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lastRun_->setMinimumWidth(40);
    lastRun_->installEventFilter(this);
    // The accents of capitals ("Último") rise above the font's ascent: the labels keep room for them.
    const QFontMetrics metrics(font());
    const int above =
        std::max(0, -metrics.tightBoundingRect(QStringLiteral("ÚÁÉÍÓÑ")).top() - metrics.ascent()) + 1;
    for (QLabel* label : {origin_, pending_, nextRun_, lastRun_})
        label->setContentsMargins(0, above, 0, 1);
    addWidget(origin_);
    addWidget(pending_);
    addWidget(nextRun_);
    addWidget(lastRun_, 1);
}

void RunStatusBar::setOrigin(const QString& code, const QString& name) {
    origin_->setText(QStringLiteral("Origen: %1 %2").arg(code, name).trimmed());
}

void RunStatusBar::setPending(std::optional<long long> pending) {
    pending_->setText(pending ? QStringLiteral("Pendientes: %1").arg(*pending) : QString());
}

void RunStatusBar::setNextRun(std::optional<std::chrono::seconds> in) {
    if (!in) {
        nextRun_->clear();
        return;
    }
    nextRun_->setText(QStringLiteral("Próximo envío en %1:%2")
                          .arg(in->count() / 60)
                          .arg(in->count() % 60, 2, 10, QLatin1Char('0')));
}

void RunStatusBar::holdNextRun() {
    nextRun_->setText(QStringLiteral("Próximo envío al cerrar la ventana"));
}

void RunStatusBar::setLastRun(const std::vector<DestinationSummary>& destinations) {
    lastRunLine_ = destinations.empty() ? QStringLiteral("Último envío: sin compañías destino")
                                        : QStringLiteral("Último envío: ") + runReportLine(destinations);
    lastRun_->setToolTip(runReportText(destinations));
    elideLastRun();
}

QString RunStatusBar::lastRunText() const {
    return lastRunLine_;
}

void RunStatusBar::notice(const QString& text) {
    showMessage(text);
}

void RunStatusBar::mousePressEvent(QMouseEvent* event) {
    if (lastRun_->geometry().contains(event->position().toPoint()) && !lastRun_->toolTip().isEmpty())
        QToolTip::showText(event->globalPosition().toPoint(), lastRun_->toolTip(), lastRun_);
    QStatusBar::mousePressEvent(event);
}

bool RunStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lastRun_ && event->type() == QEvent::Resize)
        elideLastRun();
    return QStatusBar::eventFilter(watched, event);
}

void RunStatusBar::elideLastRun() {
    lastRun_->setText(
        lastRun_->fontMetrics().elidedText(lastRunLine_, Qt::ElideRight, std::max(40, lastRun_->width())));
}

} // namespace envio
