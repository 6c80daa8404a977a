/*
 * Builds the action bar under the results from labels and buttons whose clicks are forwarded to
 * AppModel. The footer keeps no state of its own. The model's selection, item and trash signals
 * all call refresh(), which reads every figure and flag back from the model. The trash box writes
 * to the model when toggled, and refresh() writes the model's value back with the box's signals
 * blocked, so the two never feed each other.
 */
#include "FooterView.h"

#include "app/AppModel.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/kit/Alpha.h"
#include "ui/kit/ButtonSize.h"
#include "ui/kit/CheckBox.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/StandardButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/SystemColors.h"
#include "ui/kit/TextStyles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

FooterView::FooterView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    selection_ = new QLabel(this);
    // Plain text, so the counts and formatted sizes are never read as markup.
    selection_->setTextFormat(Qt::PlainText);
    selection_->setObjectName(QStringLiteral("selectionLine"));
    selection_->setFont(TextStyles::semibold(font()));
    findings_ = new QLabel(this);
    findings_->setTextFormat(Qt::PlainText);
    findings_->setObjectName(QStringLiteral("findingsLine"));
    findings_->setFont(TextStyles::caption(font()));
    TextStyles::setTone(findings_, TextStyles::Tone::secondary);
    auto* summary = new QVBoxLayout;
    summary->setSpacing(2);
    summary->addWidget(selection_);
    summary->addWidget(findings_);

    regenerable_ = new StandardButton(L10n::text(QStringLiteral("Seleziona i rigenerabili"),
                                              QStringLiteral("Select regenerable")),
                                   this);
    regenerable_->setObjectName(QStringLiteral("selectRegenerableButton"));
    regenerable_->setToolTip(L10n::text(QStringLiteral("Seleziona tutto tranne gli elementi “da verificare”"),
                                        QStringLiteral("Select everything except items marked “review”")));
    // The click only asks the model to change the selection. The labels and buttons update through
    // the model's signals connected below.
    connect(regenerable_, &QPushButton::clicked, this, [this] { model_.selectRegenerable(); });

    deselect_ = new StandardButton(L10n::text(QStringLiteral("Deseleziona"), QStringLiteral("Deselect")), this);
    deselect_->setObjectName(QStringLiteral("deselectButton"));
    connect(deselect_, &QPushButton::clicked, this, [this] { model_.deselectAll(); });

    trash_ = new CheckBox(L10n::text(QStringLiteral("Sposta nel Cestino"), QStringLiteral("Move to Trash")), this);
    trash_->setObjectName(QStringLiteral("moveToTrashBox"));
    trash_->setToolTip(L10n::text(QStringLiteral("Se attivo, gli elementi vanno nel Cestino: lo spazio si libera solo "
                                                 "quando lo svuoti."),
                                  QStringLiteral("When on, items go to the Trash: the space is freed only when you "
                                                 "empty it.")));
    // A user's toggle goes straight to the model. Programmatic changes from refresh() are silenced
    // there.
    connect(trash_, &QCheckBox::toggled, this, [this](bool on) { model_.setMoveToTrash(on); });

    auto* deleteButton = new ProminentButton(Symbols::icon(QStringLiteral("trash")),
                                             L10n::text(QStringLiteral("Elimina"), QStringLiteral("Delete")), this);
    deleteButton->setFill(SystemColors::color(SystemColor::red));
    // delete_ keeps the plain QPushButton view. The red fill is set through the ProminentButton
    // pointer before this assignment.
    delete_ = deleteButton;
    delete_->setObjectName(QStringLiteral("deleteButton"));
    delete_->setShortcut(deleteShortcut());
    ButtonSize::makeLarge(delete_);
    // The width is at least 90, otherwise the label's width plus 16. Example: a sizeHint width of
    // 70 gives 90, and 100 gives 116.
    delete_->setMinimumWidth(std::max(90, delete_->sizeHint().width() + 16));
    connect(delete_, &QPushButton::clicked, this, [this] { model_.requestDelete(); });

    // None of these becomes a default button that Return would press.
    for (QPushButton* button : {regenerable_, deselect_, delete_})
        button->setAutoDefault(false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addLayout(summary);
    row->addWidget(regenerable_);
    row->addWidget(deselect_);
    // The stretch pushes the trash box and Delete to the right end of the row.
    row->addStretch(1);
    row->addWidget(trash_);
    row->addWidget(delete_);

    connect(&model_, &AppModel::selectionChanged, this, &FooterView::refresh);
    connect(&model_, &AppModel::itemsChanged, this, &FooterView::refresh);
    connect(&model_, &AppModel::moveToTrashChanged, this, &FooterView::refresh);
    // The first refresh fills the labels and states before the model emits anything.
    refresh();
}

QString FooterView::selectionLine(qsizetype count, qint64 bytes)
{
    // A count of 0 gives this line whatever the bytes are.
    if (count == 0)
        return L10n::text(QStringLiteral("Nessun elemento selezionato"), QStringLiteral("Nothing selected"));
    const QString n = QString::number(count);
    const QString size = formatBytes(bytes);
    // L10n::text picks one of the two languages. Both versions are built from the same count and
    // size.
    return L10n::text(n + QStringLiteral(" selezionati · ") + size, n + QStringLiteral(" selected · ") + size);
}

QString FooterView::findingsLine(qint64 bytes, qsizetype count)
{
    const QString size = formatBytes(bytes);
    const QString n = QString::number(count);
    return L10n::text(QStringLiteral("Trovati ") + size + QStringLiteral(" in ") + n + QStringLiteral(" elementi"),
                      QStringLiteral("Found ") + size + QStringLiteral(" in ") + n + QStringLiteral(" items"));
}

QKeySequence FooterView::deleteShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Delete);
}

void FooterView::refresh()
{
    // Select regenerable is never disabled here. Only Deselect and Delete depend on having a
    // selection.
    const bool any = !model_.selection().isEmpty();
    selection_->setText(selectionLine(model_.selection().size(), model_.selectedBytes()));
    findings_->setText(findingsLine(model_.totalBytes(), model_.items().size()));
    deselect_->setEnabled(any);
    delete_->setEnabled(any);
    // Without the blocker, setChecked would emit toggled and call setMoveToTrash back on the
    // model.
    const QSignalBlocker quiet(trash_);
    trash_->setChecked(model_.moveToTrash());
}

void FooterView::paintEvent(QPaintEvent*)
{
    // A bar a shade apart from the window, as toolbars are drawn.
    QPainter painter(this);
    // Covers the whole widget with a faint tint of the text colour, drawn under the child widgets.
    painter.fillRect(rect(), Alpha::faded(palette().color(QPalette::WindowText), Alpha::barShade));
}
