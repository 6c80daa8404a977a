/*
 * Builds a modal, scrolling settings form in which every control writes straight into AppModel and
 * is read back from it. Six sections, each made of a header, a FormGroup panel of rows and an
 * optional footer, are built once in the constructor. Controls write to the model only on user
 * actions (clicked or activated). The model's change signals call refreshValues(),
 * refreshProjects() or refreshIgnored(), which set the controls with signals blocked, so
 * displaying a value never writes it back. The project and ignored lists are rebuilt whole through
 * FormGroup::replaceRows(), which keeps focus and scroll position steady. The update check runs
 * asynchronously and reports only to the same presentation of the sheet, counted by presentation_.
 */
#include "SettingsSheet.h"

#include "app/AppInfo.h"
#include "app/AppModel.h"
#include "app/Vendor.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "ui/help/ExternalLink.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/Divider.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/FolderDialog.h"
#include "ui/kit/ScreenFit.h"
#include "ui/kit/SheetWidgets.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TabOrder.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/TintedSymbol.h"
#include "ui/kit/ToolButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The vertical padding of every row; the horizontal padding is 12 pixels, set in row().
constexpr int rowPadding = 8;
constexpr int groupRadius = 8;

using L10n::text;

// The label is the menu's visible text; the value is stored as item data, where select() and the
// activated handlers look it up.
struct Choice {
    QString label;
    QVariant value;
};

// A menu of the form. The wheel over it while it is closed scrolls the form,
// as over any other row: a menu changes only when the user picks a choice.
class FormMenu final : public QComboBox {
public:
    FormMenu() { setFocusPolicy(Qt::StrongFocus); } // the wheel does not take the focus either

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// AdjustToContents makes the menu as wide as its longest label.
QComboBox* menu(const QList<Choice>& choices, const QString& accessibleName)
{
    auto* combo = new FormMenu;
    for (const Choice& choice : choices)
        combo->addItem(choice.label, choice.value);
    combo->setAccessibleName(accessibleName);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// Shows the menu's choice for a value, or no choice at all for a value that
// is none of them; never writes anything.
void select(QComboBox* combo, const QVariant& value)
{
    const QSignalBlocker quiet(combo);
    // findData() returns -1 for a value not in the list, and index -1 leaves the menu blank: a
    // stored threshold of 750 MB, for example, shows no choice. The blocker keeps the index change
    // silent.
    combo->setCurrentIndex(combo->findData(value));
}

void check(QCheckBox* box, bool on)
{
    // Blocked as well, so a programmatic check emits nothing; the handlers listen to clicked,
    // which setChecked() never emits in any case.
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

QWidget* row(QLayout* content)
{
    auto* widget = new QWidget;
    // Rows get 12 pixels on each side and rowPadding above and below; the widget has no parent
    // until a FormGroup adds it.
    content->setContentsMargins(12, rowPadding, 12, rowPadding);
    widget->setLayout(content);
    return widget;
}

QWidget* labelledRow(const QString& label, QWidget* control)
{
    auto* layout = new QHBoxLayout;
    QLabel* name = SheetWidgets::label(label);
    // The buddy ties the label to its control, so the label's name goes with the control; the
    // stretch pushes the control to the right edge.
    name->setBuddy(control);
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(control);
    return row(layout);
}

QWidget* valueRow(const QString& label, QLabel* value)
{
    // Plain text, so a version or vendor string is never read as markup; the text can be selected
    // with the mouse for copying.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextStyles::setTone(value, TextStyles::Tone::secondary);
    return labelledRow(label, value);
}

QWidget* singleRow(QWidget* control)
{
    auto* layout = new QHBoxLayout;
    layout->addWidget(control);
    layout->addStretch(1);
    return row(layout);
}

}

// A section's rows on a rounded panel, with thin lines between the rows shown.
class SettingsSheet::FormGroup final : public QWidget {
public:
    explicit FormGroup(QWidget* parent = nullptr) : QWidget(parent)
    {
        rows_ = new QVBoxLayout(this);
        rows_->setContentsMargins(0, 0, 0, 0);
        // The 1-pixel spacing leaves the gap in which paintEvent() draws each separator line.
        rows_->setSpacing(1);
    }

    void addRow(QWidget* row) { rows_->addWidget(row); }

    // Puts `next` at the top in place of the rows in `current` (which then
    // holds `next`). The old rows go later: one of them may be the sender
    // of the signal that asked for the change.
    //
    // Focus inside an old row (its Restore button, say) moves to the control
    // of the row now in its place, else of the row before, else to the list
    // itself, and the form stays where it was. Left to Qt, hiding the focused
    // button would pass the focus along the tab chain and scroll the form to
    // wherever that lands.
    void replaceRows(QList<QWidget*>& current, QList<QWidget*> next)
    {
        qsizetype focusedRow = -1;
        if (QWidget* focused = QApplication::focusWidget()) {
            // Finds the first old row that contains the focused widget, if any does.
            for (qsizetype i = 0; i < current.size() && focusedRow < 0; ++i)
                if (current[i]->isAncestorOf(focused))
                    focusedRow = i;
        }
        if (focusedRow >= 0)
            setFocus(Qt::OtherFocusReason);
        for (QWidget* old : std::as_const(current)) {
            old->hide();
            // deleteLater() instead of delete: a Remove or Restore button that asked for this
            // rebuild may still be running its clicked signal.
            old->deleteLater();
        }
        current = std::move(next);
        for (int i = 0; i < current.size(); ++i) {
            // Inserting from index 0 puts the new rows above the group's permanent rows, such as
            // Add folder and the whole-home check box in the projects group.
            rows_->insertWidget(i, current[i]);
            current[i]->show(); // now, not at the next turn of the event loop
        }
        if (focusedRow < 0)
            return;
        // Starts at the old focused index, clamped to the new last row, and walks upward: if focus
        // was in row 3 of 4 and one row is gone, indexes 2, 1 and 0 are tried in turn. When no row
        // has a control (only the "No folders" row, say), focus stays on the group.
        for (qsizetype i = std::min(focusedRow, current.size() - 1); i >= 0; --i) {
            if (QWidget* control = firstControl(current[i])) {
                control->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel antialiased outline on whole pixels.
        const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Alpha::faded(palette().color(QPalette::WindowText), Alpha::groupFrame), 1));
        // Light palettes put the rows on the base colour; dark ones on a tone
        // lighter than the window, so that the controls' own wells stand out.
        const QColor window = palette().color(QPalette::Window);
        // A window colour with lightness below 0.5 counts as dark and gets the panel 25% lighter
        // than itself.
        painter.setBrush(window.lightnessF() < 0.5 ? window.lighter(125) : palette().color(QPalette::Base));
        painter.drawRoundedRect(panel, groupRadius, groupRadius);
        // Separators are drawn without antialiasing so the 1-pixel lines stay crisp.
        painter.setRenderHint(QPainter::Antialiasing, false);
        QWidget* previous = nullptr;
        for (int i = 0; i < rows_->count(); ++i) {
            QWidget* current = rows_->itemAt(i)->widget();
            if (!current || current->isHidden())
                continue;
            if (previous) {
                // A line is drawn only between two visible rows, in the spacing gap above the
                // later one, from the rows' 12-pixel margin to the right edge; hidden rows, such
                // as the grant row once access is granted, leave no doubled line.
                const int y = current->geometry().top() - 1;
                painter.drawLine(QPoint(12, y), QPoint(width() - 1, y));
            }
            previous = current;
        }
    }

private:
    static QWidget* firstControl(QWidget* row)
    {
        // Returns the first child, in findChildren() order, that Tab can reach and that is
        // enabled, or null when the row has none.
        for (QWidget* child : row->findChildren<QWidget*>()) {
            if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled())
                return child;
        }
        return nullptr;
    }

    QVBoxLayout* rows_;
};

SettingsSheet::SettingsSheet(AppModel& model, QWidget* parent)
    : QDialog(parent), model_(model), chooseFolders_(folderDialog(this))
{
    Accessibility::install();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(text(QStringLiteral("Impostazioni"), QStringLiteral("Settings")));
    // 580 x 720 where the screen has room; on a smaller screen the form
    // scrolls above the Done bar.
    ScreenFit::keep(this, ScreenFit::Sizes{QSize(580, 720), {}, true});

    auto* form = new QWidget;
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(20, 16, 20, 20);
    sections->setSpacing(18);
    sections->addWidget(makeProjectSection());
    sections->addWidget(makeThresholdSection());
    sections->addWidget(makeMenuBarSection());
    sections->addWidget(makeIgnoredSection());
    sections->addWidget(makePermissionSection());
    sections->addWidget(makeAboutSection());
    sections->addStretch(1);
    auto* scroll = new QScrollArea(this);
    // Kept so focusNextPrevChild() can scroll the focused control into view.
    form_ = scroll;
    // Not a stop of Tab's, where its focus could not be seen: the form
    // follows the focus from control to control.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(form);
    // Neither the viewport nor the form paints a background, so the sheet's own window colour
    // shows behind the panels.
    scroll->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);

    done_ = SheetWidgets::button(text(QStringLiteral("Fine"), QStringLiteral("Done")));
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    bar->addStretch(1);
    bar->addWidget(done_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    layout->addWidget(new Divider);
    layout->addLayout(bar);

    connect(&model_, &AppModel::projectRootsChanged, this, &SettingsSheet::refreshProjects);
    connect(&model_, &AppModel::ignoredChanged, this, &SettingsSheet::refreshIgnored);
    connect(&model_, &AppModel::ignoredNamesChanged, this, &SettingsSheet::refreshIgnored);
    // Every scalar setting goes through the same refreshValues(), which rewrites every control at
    // once.
    for (auto changed : {&AppModel::wholeHomeChanged, &AppModel::largeThresholdMBChanged, &AppModel::downloadsDaysChanged,
                         &AppModel::tempDaysChanged, &AppModel::showMenuBarChanged, &AppModel::lowSpaceAlertChanged,
                         &AppModel::lowSpaceGBChanged, &AppModel::launchAtLoginChanged, &AppModel::fullDiskAccessChanged,
                         &AppModel::languageChanged})
        connect(&model_, changed, this, &SettingsSheet::refreshValues);
    // The initial fill uses the same refresh functions as later changes, so the form starts out
    // showing the model's values.
    refreshProjects();
    refreshIgnored();
    refreshValues();
    showUpdateState();
    TabOrder::followLayout(this);
    done_->setFocus();
}

namespace {

// A section: its header, its rows on a panel, and an optional footer.
QWidget* section(const QString& header, QWidget* group, const QString& footer = {})
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* title = SheetWidgets::label(header);
    title->setFont(SheetWidgets::headline(title->font()));
    title->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(title);
    layout->addWidget(group);
    if (!footer.isEmpty()) {
        QLabel* note = SheetWidgets::label(footer, TextStyles::Tone::secondary, true);
        note->setFont(TextStyles::caption(note->font()));
        note->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(note);
    }
    return widget;
}

}

QWidget* SettingsSheet::makeProjectSection()
{
    // The group starts with only the Add folder and whole-home rows; refreshProjects() inserts the
    // folder rows above them.
    projectGroup_ = new FormGroup;
    auto* add = SheetWidgets::button(text(QStringLiteral("Aggiungi cartella…"), QStringLiteral("Add folder…")));
    add->setObjectName(QStringLiteral("addFolder"));
    connect(add, &QPushButton::clicked, this, &SettingsSheet::addFolders);
    projectGroup_->addRow(singleRow(add));
    wholeHome_ = new CheckBox(
        text(QStringLiteral("Cerca anche nel resto della home"), QStringLiteral("Also search the rest of the home folder")));
    wholeHome_->setObjectName(QStringLiteral("wholeHome"));
    // clicked, not toggled: only a user's click writes to the model, while check() in
    // refreshValues() stays silent.
    connect(wholeHome_, &QCheckBox::clicked, this, [this](bool on) { model_.setWholeHome(on); });
    projectGroup_->addRow(singleRow(wholeHome_));
    return section(
        text(QStringLiteral("Cartelle dei progetti"), QStringLiteral("Project folders")), projectGroup_,
        text(QStringLiteral("Qui cerco node_modules, Pods, build, .build, DerivedData e cache dei framework. Con "
                            "l'opzione attiva cerco anche in Scrivania, Documenti e nelle altre cartelle della home "
                            "(escluse Libreria, Immagini, Musica e Filmati). Le cartelle dei progetti non vengono mai "
                            "eliminate."),
             QStringLiteral("I look for node_modules, Pods, build, .build, DerivedData and framework caches here. "
                            "With the option on I also search Desktop, Documents and the other home folders (except "
                            "Library, Pictures, Music and Movies). Project folders themselves are never deleted.")));
}

QWidget* SettingsSheet::makeThresholdSection()
{
    auto* group = new FormGroup;
    const QString largeLabel = text(QStringLiteral("Mostra i file più grandi di"), QStringLiteral("Show files larger than"));
    // Values are in MB with 1 GB counted as 1000 MB, so "2 GB" stores 2000.
    largeThreshold_ = menu({{QStringLiteral("250 MB"), qint64(250)},
                            {QStringLiteral("500 MB"), qint64(500)},
                            {QStringLiteral("1 GB"), qint64(1000)},
                            {QStringLiteral("2 GB"), qint64(2000)},
                            {QStringLiteral("5 GB"), qint64(5000)}},
                           largeLabel);
    largeThreshold_->setObjectName(QStringLiteral("largeThreshold"));
    const QString downloadsLabel =
        text(QStringLiteral("Download vecchi: non aperti da"), QStringLiteral("Old downloads: not opened for"));
    // Values are days: "6 months" stores 180 and "1 year" stores 365.
    downloadsDays_ = menu({{text(QStringLiteral("30 giorni"), QStringLiteral("30 days")), qint64(30)},
                           {text(QStringLiteral("90 giorni"), QStringLiteral("90 days")), qint64(90)},
                           {text(QStringLiteral("6 mesi"), QStringLiteral("6 months")), qint64(180)},
                           {text(QStringLiteral("1 anno"), QStringLiteral("1 year")), qint64(365)}},
                          downloadsLabel);
    downloadsDays_->setObjectName(QStringLiteral("downloadsDays"));
    const QString tempLabel =
        text(QStringLiteral("File temporanei: non modificati da"), QStringLiteral("Temporary files: not modified for"));
    tempDays_ = menu({{text(QStringLiteral("1 giorno"), QStringLiteral("1 day")), qint64(1)},
                      {text(QStringLiteral("3 giorni"), QStringLiteral("3 days")), qint64(3)},
                      {text(QStringLiteral("7 giorni"), QStringLiteral("7 days")), qint64(7)},
                      {text(QStringLiteral("30 giorni"), QStringLiteral("30 days")), qint64(30)}},
                     tempLabel);
    tempDays_->setObjectName(QStringLiteral("tempDays"));
    // activated is emitted only for a user's choice, never by setCurrentIndex(), so select()
    // cannot trigger these writes.
    connect(largeThreshold_, &QComboBox::activated, this,
            [this](int index) { model_.setLargeThresholdMB(largeThreshold_->itemData(index).toLongLong()); });
    connect(downloadsDays_, &QComboBox::activated, this,
            [this](int index) { model_.setDownloadsDays(downloadsDays_->itemData(index).toLongLong()); });
    connect(tempDays_, &QComboBox::activated, this,
            [this](int index) { model_.setTempDays(tempDays_->itemData(index).toLongLong()); });
    group->addRow(labelledRow(largeLabel, largeThreshold_));
    group->addRow(labelledRow(downloadsLabel, downloadsDays_));
    group->addRow(labelledRow(tempLabel, tempDays_));
    return section(text(QStringLiteral("Soglie"), QStringLiteral("Thresholds")), group);
}

QWidget* SettingsSheet::makeMenuBarSection()
{
    auto* group = new FormGroup;
    showMenuBar_ = new CheckBox(text(QStringLiteral("Mostra lo spazio libero nella barra dei menu"),
                                      QStringLiteral("Show free space in the menu bar")));
    showMenuBar_->setObjectName(QStringLiteral("showMenuBar"));
    lowSpaceAlert_ = new CheckBox(text(QStringLiteral("Avvisami quando lo spazio libero scende sotto"),
                                        QStringLiteral("Alert me when free space drops below")));
    lowSpaceAlert_->setObjectName(QStringLiteral("lowSpaceAlert"));
    const QString thresholdLabel = text(QStringLiteral("Soglia"), QStringLiteral("Threshold"));
    QList<Choice> gigabytes;
    // Each label is built from its own number, so "20 GB" always stores 20.
    for (qint64 gb : {5, 10, 20, 50, 100})
        gigabytes.append({QString::number(gb) + QStringLiteral(" GB"), gb});
    lowSpaceGB_ = menu(gigabytes, thresholdLabel);
    lowSpaceGB_->setObjectName(QStringLiteral("lowSpaceGB"));
    launchAtLogin_ = new CheckBox(text(QStringLiteral("Apri Pulvo all'accesso"), QStringLiteral("Open Pulvo at login")));
    launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
    connect(showMenuBar_, &QCheckBox::clicked, this, [this](bool on) { model_.setShowMenuBar(on); });
    connect(lowSpaceAlert_, &QCheckBox::clicked, this, [this](bool on) { model_.setLowSpaceAlert(on); });
    connect(lowSpaceGB_, &QComboBox::activated, this,
            [this](int index) { model_.setLowSpaceGB(lowSpaceGB_->itemData(index).toLongLong()); });
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) { model_.setLaunchAtLogin(on); });
    group->addRow(singleRow(showMenuBar_));
    group->addRow(singleRow(lowSpaceAlert_));
    group->addRow(labelledRow(thresholdLabel, lowSpaceGB_));
    group->addRow(singleRow(launchAtLogin_));
    return section(text(QStringLiteral("Barra dei menu e avvisi"), QStringLiteral("Menu bar and alerts")), group);
}

QWidget* SettingsSheet::makeIgnoredSection()
{
    ignoredGroup_ = new FormGroup;
    ignoredGroup_->setObjectName(QStringLiteral("ignoredItems"));
    return section(text(QStringLiteral("Elementi ignorati"), QStringLiteral("Ignored items")), ignoredGroup_,
                   text(QStringLiteral("Ricompariranno alla prossima analisi."),
                        QStringLiteral("They will reappear at the next scan.")));
}

QWidget* SettingsSheet::makePermissionSection()
{
    auto* group = new FormGroup;
    accessValue_ = new QLabel;
    accessValue_->setObjectName(QStringLiteral("fullDiskAccess"));
    group->addRow(valueRow(text(QStringLiteral("Accesso completo al disco"), QStringLiteral("Full Disk Access")),
                           accessValue_));
    auto* grant = SheetWidgets::button(text(QStringLiteral("Concedi…"), QStringLiteral("Grant…")));
    grant->setObjectName(QStringLiteral("grant"));
    connect(grant, &QPushButton::clicked, this, &SettingsSheet::grantAccess);
    // Kept so refreshValues() can hide the Grant row while access is granted.
    grantRow_ = singleRow(grant);
    group->addRow(grantRow_);
    const QString languageLabel = text(QStringLiteral("Lingua"), QStringLiteral("Language"));
    // Unlike the numeric menus, these values are strings, and refreshValues() matches them against
    // the model's language string.
    language_ = menu({{text(QStringLiteral("Come il sistema"), QStringLiteral("System")), QStringLiteral("system")},
                      {QStringLiteral("Italiano"), QStringLiteral("it")},
                      {QStringLiteral("English"), QStringLiteral("en")}},
                     languageLabel);
    language_->setObjectName(QStringLiteral("language"));
    connect(language_, &QComboBox::activated, this,
            [this](int index) { model_.setLanguage(language_->itemData(index).toString()); });
    group->addRow(labelledRow(languageLabel, language_));
    return section(text(QStringLiteral("Permessi e lingua"), QStringLiteral("Permissions and language")), group,
                   text(QStringLiteral("La lingua cambia al prossimo avvio di Pulvo."),
                        QStringLiteral("The language changes the next time Pulvo starts.")));
}

QWidget* SettingsSheet::makeAboutSection()
{
    auto* group = new FormGroup;
    group->addRow(valueRow(QStringLiteral("Pulvo"),
                           new QLabel(text(QStringLiteral("Versione "), QStringLiteral("Version ")) + AppInfo::version())));
    group->addRow(valueRow(text(QStringLiteral("Venduto da"), QStringLiteral("Sold by")), new QLabel(Vendor::name())));
    auto* help = SheetWidgets::button(text(QStringLiteral("Guida di Pulvo"), QStringLiteral("Pulvo Help")));
    connect(help, &QPushButton::clicked, this, &SettingsSheet::helpRequested);
    group->addRow(singleRow(help));
    auto* support = SheetWidgets::button(text(QStringLiteral("Scrivi all'assistenza"), QStringLiteral("Email support")));
    connect(support, &QPushButton::clicked, this, [] { ExternalLink::open(Vendor::supportMailURL()); });
    group->addRow(singleRow(support));
    auto* website = SheetWidgets::button(text(QStringLiteral("Sito di Pulvo"), QStringLiteral("Pulvo website")));
    connect(website, &QPushButton::clicked, this, [] { ExternalLink::open(Vendor::siteURL()); });
    group->addRow(singleRow(website));

    updateButton_ = SheetWidgets::button(text(QStringLiteral("Controlla aggiornamenti"), QStringLiteral("Check for updates")));
    updateButton_->setObjectName(QStringLiteral("checkUpdates"));
    updateButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(updateButton_, &QPushButton::clicked, this, &SettingsSheet::checkForUpdates);
    // The spinner is one font line high, matching the status text beside it.
    const int spinnerSide = fontMetrics().height();
    updateSpinner_ = new Spinner(spinnerSide);
    updateSpinner_->setObjectName(QStringLiteral("updateSpinner"));
    updateStatus_ = new ElidedLabel;
    updateStatus_->setObjectName(QStringLiteral("updateStatus"));
    updateStatus_->setElideMode(Qt::ElideRight);
    TextStyles::setTone(updateStatus_, TextStyles::Tone::secondary);
    updateStatus_->setFont(TextStyles::caption(font()));
    auto* updateRow = new QHBoxLayout;
    updateRow->addWidget(updateButton_);
    updateRow->addWidget(updateSpinner_);
    updateRow->addWidget(updateStatus_, 1);
    updateRow->addStretch(); // keeps the button at the start while no status shows
    group->addRow(row(updateRow));
    return section(text(QStringLiteral("Informazioni"), QStringLiteral("About")), group);
}

SettingsSheet::FolderChooser SettingsSheet::folderDialog(QWidget* parent)
{
    // The QPointer turns null once the parent is destroyed, so a chooser that outlives the sheet
    // never holds a dangling parent.
    QPointer<QWidget> owner(parent);
    return [owner](const QString& startFolder, const QString& prompt) -> QStringList {
        return FolderDialog::choose(owner, startFolder, prompt, FolderDialog::Selection::several);
    };
}

void SettingsSheet::setFolderChooser(FolderChooser chooser)
{
    // An empty function makes addFolders() return without doing anything.
    chooseFolders_ = std::move(chooser);
}

QString SettingsSheet::updateStatusText(const Updater::Outcome& outcome)
{
    switch (outcome.kind) {
    case Updater::Outcome::Kind::upToDate:
        return text(QStringLiteral("Pulvo è aggiornato."), QStringLiteral("Pulvo is up to date."));
    case Updater::Outcome::Kind::update: {
        // An update without a release shows an empty version. A failed check, or any kind outside
        // the switch, falls through to the unreachable-site text.
        const QString version = outcome.release ? outcome.release->version : QString();
        return text(QStringLiteral("Disponibile la versione ") + version + QStringLiteral("."),
                    QStringLiteral("Version ") + version + QStringLiteral(" is available."));
    }
    case Updater::Outcome::Kind::failed: break;
    }
    return text(QStringLiteral("Sito non raggiungibile. Riprova."), QStringLiteral("Site unreachable. Try again."));
}

void SettingsSheet::showEvent(QShowEvent* event)
{
    // Each presentation starts without a status line; a check still running
    // from an earlier one reports nowhere.
    if (!event->spontaneous()) {
        ++presentation_;
        checkingUpdate_ = false;
        updateStatusText_.reset();
        showUpdateState();
    }
    QDialog::showEvent(event);
    // The rows inside the scrolling form settle over two layout passes; both
    // run before the first paint, so the sheet never shows squeezed rows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The form scrolls to the control Tab reaches from within it by itself, but
// not to one reached from Done.
bool SettingsSheet::focusNextPrevChild(bool next)
{
    // The base class moves the focus first; only a control inside the scrolled form is then
    // scrolled into view, and Done is not.
    const bool moved = QDialog::focusNextPrevChild(next);
    if (QWidget* reached = focusWidget(); reached && form_->widget()->isAncestorOf(reached))
        form_->ensureWidgetVisible(reached);
    return moved;
}

void SettingsSheet::refreshProjects()
{
    QList<QWidget*> rows;
    const QStringList& roots = model_.projectRoots();
    // An empty list gets a single "No folders" row, which has no control for focus to land on.
    if (roots.isEmpty()) {
        QLabel* none = SheetWidgets::label(text(QStringLiteral("Nessuna cartella"), QStringLiteral("No folders")),
                                           TextStyles::Tone::secondary);
        none->setObjectName(QStringLiteral("noFolders"));
        rows.append(singleRow(none));
    }
    const int iconSide = fontMetrics().height();
    for (const QString& root : roots) {
        auto* layout = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(Symbols::icon(QStringLiteral("folder")).pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
        const QString shown = FS::displayPath(root);
        auto* path = new ElidedLabel(shown, Qt::ElideMiddle);
        path->setObjectName(QStringLiteral("projectFolder"));
        auto* remove = new ToolButton;
        remove->setIcon(QIcon(TintedSymbol::pixmap(QStringLiteral("minus.circle.fill"), iconSide,
                                                   TextStyles::secondary(palette()), devicePixelRatioF())));
        remove->setAccessibleName(text(QStringLiteral("Rimuovi "), QStringLiteral("Remove ")) + shown);
        remove->setObjectName(QStringLiteral("removeFolder"));
        // root is captured by value and the model's list is read at click time, so the removal
        // works on the current roots, not on those present when the row was built.
        connect(remove, &QToolButton::clicked, this, [this, root] {
            QStringList kept = model_.projectRoots();
            // removeAll() drops every copy of the path, if it was ever stored twice.
            kept.removeAll(root);
            model_.setProjectRoots(kept);
        });
        layout->addWidget(icon);
        layout->addWidget(path, 1);
        layout->addWidget(remove);
        rows.append(row(layout));
    }
    projectGroup_->replaceRows(projectRows_, rows);
    // Called after every rebuild of the rows, so the new rows take part in the tab order.
    TabOrder::followLayout(this);
}

void SettingsSheet::addFolders()
{
    if (!chooseFolders_)
        return;
    // An empty result, meaning a cancelled dialog, changes nothing.
    const QStringList chosen = chooseFolders_(FS::home(), text(QStringLiteral("Aggiungi"), QStringLiteral("Add")));
    if (chosen.isEmpty())
        return;
    QStringList roots = model_.projectRoots();
    for (const QString& folder : chosen) {
        // cleanPath() drops a trailing slash and dot segments, so "/p/a/" becomes "/p/a"; a path
        // already among the roots, or an empty one, is skipped.
        const QString path = FS::standardized(QDir::cleanPath(folder));
        if (!path.isEmpty() && !roots.contains(path))
            roots.append(path);
    }
    // The model is written only when something was added, so choosing only existing folders emits
    // no change.
    if (roots != model_.projectRoots())
        model_.setProjectRoots(roots);
}

void SettingsSheet::refreshIgnored()
{
    QList<QWidget*> rows;
    QStringList ids(model_.ignored().cbegin(), model_.ignored().cend());
    // Code-point order, as stored, not the locale's.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    if (ids.isEmpty()) {
        QLabel* none = SheetWidgets::label(
            text(QStringLiteral("Nessun elemento ignorato"), QStringLiteral("No ignored items")), TextStyles::Tone::secondary);
        none->setObjectName(QStringLiteral("noIgnored"));
        rows.append(singleRow(none));
    }
    const QFont mono = TextStyles::monospaced(TextStyles::caption2(font()));
    for (const QString& id : ids) {
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The name comes from the stored names when one exists for the id, otherwise from the id's
        // display text.
        auto* name = new ElidedLabel(model_.ignoredNames().value(id, NativePath::displayText(id)), Qt::ElideMiddle);
        name->setObjectName(QStringLiteral("ignoredName"));
        auto* path = new ElidedLabel(FS::displayPath(id), Qt::ElideMiddle);
        path->setFont(mono);
        TextStyles::setTone(path, TextStyles::Tone::secondary);
        texts->addWidget(name);
        texts->addWidget(path);
        auto* restore = SheetWidgets::button(text(QStringLiteral("Ripristina"), QStringLiteral("Restore")));
        restore->setObjectName(QStringLiteral("restore"));
        // One of several: read with what it restores.
        restore->setAccessibleName(text(QStringLiteral("Ripristina "), QStringLiteral("Restore ")) + path->text());
        // id is captured by value; the button is deleted later by replaceRows(), so the lambda
        // holds no reference to the row.
        connect(restore, &QPushButton::clicked, this, [this, id] { model_.unignore(id); });
        auto* layout = new QHBoxLayout;
        layout->addLayout(texts, 1);
        layout->addWidget(restore);
        rows.append(row(layout));
    }
    ignoredGroup_->replaceRows(ignoredRows_, rows);
    TabOrder::followLayout(this);
}

void SettingsSheet::refreshValues()
{
    check(wholeHome_, model_.wholeHome());
    select(largeThreshold_, model_.largeThresholdMB());
    select(downloadsDays_, model_.downloadsDays());
    select(tempDays_, model_.tempDays());
    check(showMenuBar_, model_.showMenuBar());
    check(lowSpaceAlert_, model_.lowSpaceAlert());
    select(lowSpaceGB_, model_.lowSpaceGB());
    // The threshold can be changed only while the alert is on.
    lowSpaceGB_->setEnabled(model_.lowSpaceAlert());
    check(launchAtLogin_, model_.launchAtLogin());
    const bool granted = model_.fullDiskAccess();
    accessValue_->setText(granted ? text(QStringLiteral("Concesso"), QStringLiteral("Granted"))
                                  : text(QStringLiteral("Non concesso"), QStringLiteral("Not granted")));
    grantRow_->setVisible(!granted);
    select(language_, model_.language());
}

void SettingsSheet::grantAccess()
{
    // The onboarding sheet takes this sheet's place: close first, then ask for it.
    AppModel& model = model_;
    accept();
    model.setShowOnboarding(true);
}

void SettingsSheet::checkForUpdates()
{
    checkingUpdate_ = true;
    updateStatusText_.reset();
    showUpdateState();
    // The presentation count and a guarded pointer are captured together: the result is dropped if
    // the sheet was destroyed or shown again in the meantime.
    const quint64 presentation = presentation_;
    QPointer<SettingsSheet> self(this);
    // The model outlives the sheet; a check that ends after the sheet closed
    // still leaves its offer in the model.
    model_.checkForUpdates(true).then(&model_, [self, presentation](const Updater::Outcome& outcome) {
        if (!self || self->presentation_ != presentation)
            return;
        self->checkingUpdate_ = false;
        self->updateStatusText_ = updateStatusText(outcome);
        self->showUpdateState();
    });
}

void SettingsSheet::showUpdateState()
{
    // The button is disabled and the spinner shown while a check runs; the status line is visible
    // only when it holds a text.
    updateButton_->setEnabled(!checkingUpdate_);
    updateSpinner_->setVisible(checkingUpdate_);
    updateStatus_->setVisible(updateStatusText_.has_value());
    updateStatus_->setText(updateStatusText_.value_or(QString()));
}
