/*
 * Presents a modal dialog that explains Full Disk Access and guides the user through granting it,
 * then switches itself to a granted form. The constructor builds a header, an explanation,
 * numbered steps, a draggable application icon and a row of buttons, then calls refresh(), which
 * shows either the not-granted controls (steps, icon, Relaunch, Later, Open Settings) or Continue
 * alone, and makes exactly one prominent button the default. While the dialog is visible a timer
 * asks the model to probe the access again; refresh() runs on fullDiskAccessChanged and
 * phaseChanged. Continue and Later both call finish(), which marks onboarding complete and closes
 * the dialog.
 */
#include "OnboardingSheet.h"

#include "app/AppModel.h"
#include "model/L10n.h"
#include "probes/FullDiskAccess.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/ScreenFit.h"
#include "ui/kit/SheetWidgets.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/SystemColors.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/TintedSymbol.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int headerSymbolSide = 40;
constexpr int appIconSide = 52;
constexpr int sheetWidth = 540;

// The application's icon, which the user drags into the permission list of
// the system's settings: the drag carries the program's own file.
class DraggableAppIcon final : public QLabel {
public:
    // The pixmap is rendered at the widget's device pixel ratio, so it stays sharp on high-density
    // screens.
    explicit DraggableAppIcon(QWidget* parent) : QLabel(parent)
    {
        setFixedSize(appIconSide, appIconSide);
        setPixmap(AppIcon::icon().pixmap(QSize(appIconSide, appIconSide), devicePixelRatioF()));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    // Only a left press is recorded; mouseMoveEvent() needs that position before it will start a
    // drag.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            pressedAt_ = event->position().toPoint();
        QLabel::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A drag starts only while the left button is held, after a recorded press, once the
        // pointer has moved the system's drag distance in Manhattan length: with a distance of 10,
        // a move of (6, 5) totals 11 and starts a drag, while (4, 4) totals 8 and does not.
        if (!(event->buttons() & Qt::LeftButton) || !pressedAt_
            || (event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
            return;
        // The press is cleared before the drag starts, so later move events cannot start a second
        // drag; the next drag needs a new press.
        pressedAt_.reset();
        auto* data = new QMimeData;
        // The drag carries the running program's file path as a single local-file URL.
        data->setUrls({QUrl::fromLocalFile(QCoreApplication::applicationFilePath())});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->setPixmap(pixmap());
        drag->setHotSpot(QPoint(appIconSide / 2, appIconSide / 2));
        // exec() runs until the drop or the cancel. Only copy and link are offered, so the drop
        // target is never asked to move the file.
        drag->exec(Qt::CopyAction | Qt::LinkAction);
    }

private:
    std::optional<QPoint> pressedAt_;
};

QWidget* stepRow(const QString& symbol, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    // The icon is one font line plus 2 pixels and is top-aligned, so it lines up with the first
    // line of a label that wraps.
    const int side = row->fontMetrics().height() + 2;
    icon->setPixmap(Symbols::icon(symbol).pixmap(QSize(side, side), row->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    QLabel* label = SheetWidgets::label(text, TextStyles::Tone::primary, true);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

// Why the access is needed, and that nothing leaves the computer.
QLabel* explanation()
{
    using L10n::text;
    return SheetWidgets::label(
        text(QStringLiteral("macOS protegge alcune cartelle: senza questo permesso Pulvo non vede il Cestino, gli "
                            "allegati di Mail e Messaggi, i dati delle app disinstallate e le macchine virtuali UTM. "
                            "Pulvo non invia nessun dato fuori dal Mac."),
             QStringLiteral("macOS protects some folders: without this permission Pulvo can't see the Trash, Mail "
                            "and Messages attachments, data of removed apps and UTM virtual machines. Pulvo never "
                            "sends any data off your Mac.")),
        TextStyles::Tone::primary, true);
}

}

// All make* functions run before refresh(), which reads every widget they create.
OnboardingSheet::OnboardingSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::text(QStringLiteral("Accesso completo al disco"), QStringLiteral("Full Disk Access")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addLayout(makeHeader());
    layout->addWidget(explanation());
    layout->addWidget(makeSteps());
    layout->addWidget(makeIconRow());
    layout->addLayout(makeButtons());

    // The timer is only configured here: showEvent() starts it and hideEvent() stops it.
    poll_.setInterval(defaultPollInterval);
    // Each tick asks the model to probe again; the sheet changes only when fullDiskAccessChanged
    // reaches refresh().
    connect(&poll_, &QTimer::timeout, &model_, &AppModel::refreshFullDiskAccess);
    connect(&model_, &AppModel::fullDiskAccessChanged, this, &OnboardingSheet::refresh);
    // A relaunch never interrupts a cleanup.
    connect(&model_, &AppModel::phaseChanged, this, &OnboardingSheet::refresh);
    connect(continue_, &QPushButton::clicked, this, &OnboardingSheet::finish);
    connect(later_, &QPushButton::clicked, this, &OnboardingSheet::finish);
    connect(openSettings_, &QPushButton::clicked, this, [] { FullDiskAccess::openSettings(); });
    // The phase is checked at the click as well as through the button's enabled state, so
    // relaunchRequested is never emitted during the deleting phase.
    connect(relaunchButton_, &QPushButton::clicked, this, [this] {
        if (model_.phase() != AppModel::Phase::deleting)
            emit relaunchRequested();
    });
    refresh();
}

// The shield, the title and the subtitle that says whether access is granted.
QLayout* OnboardingSheet::makeHeader()
{
    using L10n::text;
    // The symbol and subtitle are left empty here; refresh() fills both for the current state.
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(headerSymbolSide, headerSymbolSide);
    QLabel* title = SheetWidgets::label(text(QStringLiteral("Accesso completo al disco"), QStringLiteral("Full Disk Access")));
    QFont titleFont = TextStyles::title(font());
    titleFont.setBold(true);
    title->setFont(titleFont);
    subtitle_ = SheetWidgets::label(QString(), TextStyles::Tone::secondary, true);
    auto* titles = new QVBoxLayout;
    titles->addWidget(title);
    titles->addWidget(subtitle_);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(symbol_, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);
    return header;
}

QWidget* OnboardingSheet::makeSteps()
{
    using L10n::text;
    // Kept as a member so refresh() can hide all three steps at once after access is granted.
    steps_ = new QWidget(this);
    auto* steps = new QVBoxLayout(steps_);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(8);
    steps->addWidget(stepRow(QStringLiteral("1.circle"),
                             text(QStringLiteral("Apri Impostazioni di Sistema con il pulsante qui sotto."),
                                  QStringLiteral("Open System Settings with the button below.")),
                             steps_));
    steps->addWidget(stepRow(QStringLiteral("2.circle"),
                             text(QStringLiteral("Trascina l'icona di Pulvo nell'elenco, oppure premi + e scegli Pulvo."),
                                  QStringLiteral("Drag the Pulvo icon into the list, or press + and choose Pulvo.")),
                             steps_));
    steps->addWidget(
        stepRow(QStringLiteral("3.circle"),
                text(QStringLiteral("Attiva l'interruttore accanto a Pulvo. Se macOS lo chiede, riapri Pulvo."),
                     QStringLiteral("Turn on the switch next to Pulvo. If macOS asks, reopen Pulvo.")),
                steps_));
    return steps_;
}

// The application's icon to drag into the system's list.
QWidget* OnboardingSheet::makeIconRow()
{
    using L10n::text;
    // Kept as a member so refresh() can hide the icon and its hint together.
    iconRow_ = new QWidget(this);
    auto* iconRow = new QHBoxLayout(iconRow_);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(14);
    auto* icon = new DraggableAppIcon(iconRow_);
    const QString dragHint = text(QStringLiteral("Trascinami nell'elenco di Impostazioni di Sistema"),
                                  QStringLiteral("Drag me into the System Settings list"));
    icon->setToolTip(dragHint);
    icon->setAccessibleName(dragHint);
    iconRow->addWidget(icon);
    iconRow->addWidget(SheetWidgets::label(text(QStringLiteral("← trascina"), QStringLiteral("← drag")),
                                           TextStyles::Tone::secondary));
    iconRow->addStretch(1);
    return iconRow_;
}

QLayout* OnboardingSheet::makeButtons()
{
    using L10n::text;
    relaunchButton_ = SheetWidgets::button(text(QStringLiteral("Riapri Pulvo"), QStringLiteral("Relaunch Pulvo")));
    later_ = SheetWidgets::button(text(QStringLiteral("Più tardi"), QStringLiteral("Later")));
    // The form's way forward stands out; Return presses it (see refresh).
    openSettings_ = new ProminentButton(
        text(QStringLiteral("Apri Impostazioni di Sistema"), QStringLiteral("Open System Settings")), this);
    continue_ = new ProminentButton(text(QStringLiteral("Continua"), QStringLiteral("Continue")), this);
    // With auto-default off, moving focus onto a prominent button does not make it the dialog's
    // default; refresh() alone decides which one Return presses.
    for (QPushButton* prominent : {openSettings_, continue_})
        prominent->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(relaunchButton_);
    buttons->addStretch(1);
    buttons->addWidget(later_);
    buttons->addWidget(openSettings_);
    buttons->addWidget(continue_);
    return buttons;
}

void OnboardingSheet::setPollInterval(std::chrono::milliseconds interval)
{
    // Changing the interval of a running QTimer restarts it with the new interval.
    poll_.setInterval(interval);
}

void OnboardingSheet::refresh()
{
    using L10n::text;
    // Granted gives the green check shield and the granted text; otherwise the lock shield is
    // tinted with the palette's highlight colour.
    const bool granted = model_.fullDiskAccess();
    const QColor tint = granted ? SystemColors::color(SystemColor::green) : palette().color(QPalette::Highlight);
    symbol_->setPixmap(TintedSymbol::pixmap(granted ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("lock.shield"),
                                            headerSymbolSide, tint, devicePixelRatioF()));
    subtitle_->setText(granted ? text(QStringLiteral("Concesso: Pulvo può analizzare tutto."),
                                      QStringLiteral("Granted: Pulvo can analyze everything."))
                               : text(QStringLiteral("Serve per un'analisi completa."),
                                      QStringLiteral("Needed for a complete scan.")));
    steps_->setVisible(!granted);
    iconRow_->setVisible(!granted);
    relaunchButton_->setVisible(!granted);
    // Refreshed on every phase change, so the button is disabled for exactly as long as the model
    // is deleting.
    relaunchButton_->setEnabled(model_.phase() != AppModel::Phase::deleting);
    later_->setVisible(!granted);
    openSettings_->setVisible(!granted);
    continue_->setVisible(granted);
    // Return presses the form's prominent button.
    openSettings_->setDefault(!granted);
    continue_->setDefault(granted);
    // Hiding the steps changes the height, so each refresh fits the sheet again: 540 wide and as
    // tall as the layout needs at that width, including wrapped labels.
    ScreenFit::fit(this, ScreenFit::Sizes{QSize(sheetWidth, layout()->totalHeightForWidth(sheetWidth)), {}, true});
}

void OnboardingSheet::finish()
{
    // Completion is recorded before accept() closes the dialog.
    model_.completeOnboarding();
    accept();
}

void OnboardingSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The timer starts after the base show, so probing happens only while the sheet is visible.
    poll_.start();
}

void OnboardingSheet::hideEvent(QHideEvent* event)
{
    // The timer stops before the base hide, so no probe runs for a hidden sheet.
    poll_.stop();
    QDialog::hideEvent(event);
}
