/*
 * Shows the newer version the model offers and lets the user skip it, put it off, or download it.
 * The constructor builds one row (symbol, title over notes, three buttons) and wires each button
 * to the model. It also ties refresh to availableUpdateChanged, so the banner shows and hides
 * itself as the offer comes and goes. Download opens the release's address only when it is https,
 * then dismisses the offer just as Later does.
 */
#include "UpdateBanner.h"

#include "app/AppModel.h"
#include "model/L10n.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/BorderlessButton.h"
#include "ui/kit/ClampedLabel.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/StandardButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/TintedSymbolLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

UpdateBanner::UpdateBanner(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* icon = new TintedSymbolLabel(QStringLiteral("arrow.down.circle.fill"), 22, this);
    icon->setObjectName(QStringLiteral("updateSymbol"));

    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("updateTitle"));
    QFont medium = font();
    medium.setWeight(QFont::Medium);
    title_->setFont(medium);
    notes_ = new ClampedLabel(2, this);
    notes_->setObjectName(QStringLiteral("updateNotes"));
    notes_->setFont(TextStyles::caption(font()));
    TextStyles::setTone(notes_, TextStyles::Tone::secondary);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(title_);
    texts->addWidget(notes_);

    skip_ = new BorderlessButton(L10n::text(QStringLiteral("Salta"), QStringLiteral("Skip")), this);
    skip_->setObjectName(QStringLiteral("skipUpdateButton"));
    TextStyles::setTone(skip_, TextStyles::Tone::secondary);
    later_ = new StandardButton(L10n::text(QStringLiteral("Più tardi"), QStringLiteral("Later")), this);
    later_->setObjectName(QStringLiteral("laterUpdateButton"));
    download_ = new ProminentButton(L10n::text(QStringLiteral("Scarica"), QStringLiteral("Download")), this);
    download_->setObjectName(QStringLiteral("downloadUpdateButton"));
    // None of the three may act as a default button that Return in the window would press.
    for (QPushButton* button : {skip_, later_, download_})
        button->setAutoDefault(false);

    connect(skip_, &QPushButton::clicked, this, [this] { model_.skipUpdate(); });
    connect(later_, &QPushButton::clicked, this, [this] { model_.dismissUpdate(); });
    connect(download_, &QPushButton::clicked, this, &UpdateBanner::download);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(icon);
    // Stretch factor 1 gives the texts all spare width, so the buttons keep their natural size and
    // sit at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(skip_);
    row->addWidget(later_);
    row->addWidget(download_);

    connect(&model_, &AppModel::availableUpdateChanged, this, &UpdateBanner::refresh);
    // The connection covers only later changes, so one call here brings the banner in step with an
    // offer the model already holds.
    refresh();
}

QString UpdateBanner::titleFor(const Release& release)
{
    return L10n::text(QStringLiteral("È disponibile Pulvo ") + release.version,
                      QStringLiteral("Pulvo ") + release.version + QStringLiteral(" is available"));
}

QString UpdateBanner::title() const
{
    return title_->text();
}

void UpdateBanner::refresh()
{
    const std::optional<Release>& release = model_.availableUpdate();
    setVisible(release.has_value());
    // With no release the banner is only hidden; the title and notes keep their old text until the
    // next offer replaces it.
    if (!release)
        return;
    title_->setText(titleFor(*release));
    const std::optional<QString> notes = release->localizedNotes();
    // A release without notes empties and hides the label, so no blank line sits under the title.
    notes_->setText(notes.value_or(QString()));
    notes_->setVisible(notes.has_value());
}

void UpdateBanner::download()
{
    const std::optional<Release>& release = model_.availableUpdate();
    if (!release)
        return;
    // The release's own address only when it is https (else the site): an
    // address from the feed must not open a local file or another program.
    const QUrl address = release->downloadURL();
    if (address.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(address);
    // Dismissed whatever the scheme, so the banner goes away once Download is pressed.
    model_.dismissUpdate();
}

void UpdateBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The wash is the palette's highlight faded by Alpha::bannerWash over the whole rectangle,
    // taken afresh on each paint so it follows palette changes.
    painter.fillRect(rect(), Alpha::faded(palette().color(QPalette::Highlight), Alpha::bannerWash));
}
