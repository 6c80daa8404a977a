/*
 * Builds the cleanup tab's page for before the first scan: one centred column between two equal
 * stretches. Two parts are kept in step with the model. The project line follows wholeHome and
 * projectRoots, and the Full Disk Access link follows fullDiskAccess. Scan asks the model for a
 * scan, and the access link asks it for the onboarding sheet. Change only emits settingsRequested
 * for the window to act on. The make functions must run before the refreshes and focusScanButton,
 * which use the scan_, projects_ and access_ pointers those functions set.
 */
#include "WelcomeView.h"

#include "app/AppModel.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "ui/kit/ButtonSize.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/LinkButton.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/TintedSymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int sparklesSize = 64;
constexpr int descriptionWidth = 640;
}

WelcomeView::WelcomeView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(18);
    // Equal stretches above and below keep the block vertically centred whatever the window's
    // height.
    stack->addStretch(1);
    stack->addWidget(makeSparkles(), 0, Qt::AlignHCenter);
    stack->addWidget(makeTitle(), 0, Qt::AlignHCenter);
    stack->addLayout(makeDescription());
    stack->addWidget(makeScanButton(), 0, Qt::AlignHCenter);
    stack->addLayout(makeProjectRow());
    stack->addWidget(makeAccessLink(), 0, Qt::AlignHCenter);
    stack->addStretch(1);

    // Both settings feed the same line, so a change to either rebuilds the whole text.
    connect(&model_, &AppModel::wholeHomeChanged, this, &WelcomeView::refreshProjects);
    connect(&model_, &AppModel::projectRootsChanged, this, &WelcomeView::refreshProjects);
    connect(&model_, &AppModel::fullDiskAccessChanged, this, &WelcomeView::refreshAccess);
    // The connections cover only later changes; these calls fill the line and set the link's
    // visibility from the model's current values.
    refreshProjects();
    refreshAccess();
}

void WelcomeView::focusScanButton(Qt::FocusReason reason)
{
    // Valid only after the constructor has made scan_.
    scan_->setFocus(reason);
}

QWidget* WelcomeView::makeSparkles()
{
    auto* sparkles = new TintedSymbolLabel(QStringLiteral("sparkles"), sparklesSize, this);
    sparkles->setObjectName(QStringLiteral("sparklesSymbol"));
    sparkles->setAlignment(Qt::AlignCenter);
    return sparkles;
}

QWidget* WelcomeView::makeTitle()
{
    auto* title = new QLabel(L10n::text(QStringLiteral("Fai spazio sul Mac"), QStringLiteral("Free up space on your Mac")),
                             this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    // Twice the body font, bold, so the title stands clearly above the secondary-toned
    // description.
    QFont large = TextStyles::scaled(font(), 2.0);
    large.setWeight(QFont::Bold);
    title->setFont(large);
    return title;
}

// What a scan looks at and that nothing goes without confirmation.
QLayout* WelcomeView::makeDescription()
{
    auto* description = new QLabel(
        L10n::text(QStringLiteral("Analizzo cache, Xcode e simulatori, node_modules e build dei progetti, Docker, "
                                  "Homebrew, modelli di IA, resti di app disinstallate, file temporanei, macchine "
                                  "virtuali, download vecchi e file grandi.\nPoi scegli tu cosa eliminare: non "
                                  "cancello niente senza conferma."),
                   QStringLiteral("I analyze caches, Xcode and simulators, project node_modules and builds, Docker, "
                                  "Homebrew, AI models, leftovers of removed apps, temporary files, virtual machines, "
                                  "old downloads and large files.\nThen you choose what to delete: nothing is removed "
                                  "without your confirmation.")),
        this);
    description->setTextFormat(Qt::PlainText);
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    // The cap keeps wrapped lines short enough to read on a wide window; the project line uses the
    // same width.
    description->setMaximumWidth(descriptionWidth);
    TextStyles::setTone(description, TextStyles::Tone::secondary);
    // A wrapped text gets its height for its width only without an alignment
    // of its own, so the centring comes from the room around it.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Stretch 100 against 1 and 1 gives the label nearly all spare width up to its 640 cap, with
    // the side stretches taking the rest. On a row 1000 wide the label stops at 640, and the two
    // stretches share the remaining room, about 180 each.
    row->addWidget(description, 100);
    row->addStretch(1);
    return row;
}

QWidget* WelcomeView::makeScanButton()
{
    scan_ = new ProminentButton(Symbols::icon(QStringLiteral("magnifyingglass")),
                                L10n::text(QStringLiteral("Analizza"), QStringLiteral("Scan")), this);
    scan_->setObjectName(QStringLiteral("welcomeScanButton"));
    scan_->setAutoDefault(false);
    ButtonSize::makeLarge(scan_, 1.2);
    // Measured after makeLarge so the hint reflects the larger size. A hint of 150 gives 174, and
    // a hint of 100 gives the floor of 140.
    scan_->setMinimumWidth(std::max(140, scan_->sizeHint().width() + 24));
    connect(scan_, &QPushButton::clicked, this, [this] { model_.startScan(); });
    return scan_;
}

// Where projects are searched, with the link that changes it.
QLayout* WelcomeView::makeProjectRow()
{
    // One line, shortened in the middle when the folders are many; the tooltip
    // then gives them all.
    projects_ = new ElidedLabel(this);
    projects_->setObjectName(QStringLiteral("projectLine"));
    TextStyles::setTone(projects_, TextStyles::Tone::secondary);
    projects_->setMaximumWidth(descriptionWidth);
    change_ = new LinkButton(L10n::text(QStringLiteral("Modifica"), QStringLiteral("Change")), this);
    change_->setObjectName(QStringLiteral("changeProjectsLink"));
    // The link changes nothing itself; the window decides how to present the settings.
    connect(change_, &QToolButton::clicked, this, &WelcomeView::settingsRequested);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // The stretches on both sides centre the line and its Change link as one pair.
    row->addStretch(1);
    row->addWidget(projects_);
    row->addWidget(change_);
    row->addStretch(1);
    return row;
}

QWidget* WelcomeView::makeAccessLink()
{
    access_ = new LinkButton(L10n::text(QStringLiteral("Concedi l'Accesso completo al disco per un'analisi "
                                                       "completa"),
                                        QStringLiteral("Grant Full Disk Access for a complete scan")),
                             this);
    access_->setObjectName(QStringLiteral("fullDiskAccessLink"));
    access_->setIcon(Symbols::icon(QStringLiteral("lock.shield")));
    // Only the model's flag is set; the onboarding sheet then follows the model.
    connect(access_, &QToolButton::clicked, this, [this] { model_.setShowOnboarding(true); });
    return access_;
}

QString WelcomeView::projectText(bool wholeHome, const QStringList& projectRoots)
{
    // The whole home wins even when project roots are also listed.
    if (wholeHome)
        return L10n::text(QStringLiteral("Cerco i progetti in tutta la home."),
                          QStringLiteral("I look for projects in your whole home folder."));
    if (!projectRoots.isEmpty()) {
        QStringList shown;
        for (const QString& root : projectRoots)
            shown << FS::displayPath(root);
        return L10n::text(QStringLiteral("Cartelle progetti: "), QStringLiteral("Project folders: "))
               + shown.join(QStringLiteral(", "));
    }
    // Reached only when the home is not searched and the list is empty.
    return L10n::text(QStringLiteral("Nessuna cartella progetti impostata."), QStringLiteral("No project folders set."));
}

void WelcomeView::refreshProjects()
{
    // The full text is set; the ElidedLabel shortens it to fit.
    projects_->setText(projectText(model_.wholeHome(), model_.projectRoots()));
}

void WelcomeView::refreshAccess()
{
    // The link shows only while the model reports access missing, and it reappears if the model
    // reports it missing again.
    access_->setVisible(!model_.fullDiskAccess());
}
