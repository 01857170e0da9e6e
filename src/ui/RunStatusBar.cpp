#include "ui/RunStatusBar.h"

#include "replication/RunReportText.h"

#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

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
    addWidget(origin_);
    addWidget(pending_);
    addWidget(nextRun_);
    addWidget(lastRun_, 1);
}

void RunStatusBar::setOrigin(const QString& code, const QString& name) {
    origin_->setText(QStringLiteral("Origen: %1 %2").arg(code, name).trimmed());
}

void RunStatusBar::setPending(const std::optional<PendingFigures>& figures, bool noRetry) {
    if (!figures) {
        pending_->clear();
        pending_->setToolTip(QString());
        return;
    }
    QString text = QStringLiteral("Pendientes: %1").arg(figures->pending.count);
    if (figures->ignored.count > 0)
        text += QStringLiteral(" (ignorados: %1)").arg(figures->ignored.count);
    pending_->setText(text);
    QString covers = QStringLiteral("Pendientes: los eventos que el pr\u00f3ximo env\u00edo mandar\u00eda a "
                                    "las compa\u00f1\u00edas de la "
                                    "lista de destinos, art\u00edculos (tipo 101, letra I) incluidos");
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
    nextRun_->setText(QStringLiteral("Próximo envío en %1:%2")
                          .arg(in->count() / 60)
                          .arg(in->count() % 60, 2, 10, QLatin1Char('0')));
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
