/*
 * Builds the results widget from a ResultsModel over the application model, a ResultsDelegate and
 * a ResultsView, and routes what they report back to the application model. The activated signals
 * of both the delegate and the view end in activate(). activate() maps each control to one call:
 * ticks go through the delegate's tick, reveal and ignore act on the row's item, fold waits for
 * the view's animation, and grant turns on onboarding. Geometry and tooltip queries ask the view
 * for the row's style option and the delegate for the answer. Each context menu is built on
 * request from a copy of the item.
 */
#include "ResultsList.h"

#include "ResultsAccessible.h"
#include "ResultsModel.h"
#include "ResultsView.h"
#include "app/AppModel.h"
#include "model/L10n.h"
#include "model/NativePath.h"
#include "platform/gui/FileManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QVBoxLayout>

ResultsList::ResultsList(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    ResultsAccessible::install();
    rows_ = new ResultsModel(model, this);
    delegate_ = new ResultsDelegate(this);
    // The view takes the model and the delegate by reference. All three are children of this
    // widget.
    view_ = new ResultsView(*rows_, *delegate_, this);
    view_->setObjectName(QStringLiteral("resultsView"));
    // Focus given to the list goes to the view.
    setFocusProxy(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);

    connect(delegate_, &ResultsDelegate::activated, this, &ResultsList::activate);
    connect(view_, &ResultsView::activated, this, &ResultsList::activate);
    // A new scan's results start from the top, not where the last ones were left.
    connect(&model_, &AppModel::phaseChanged, this, [this] {
        // phaseChanged fires on every change of phase; only entering the scanning phase scrolls.
        if (model_.phase() == AppModel::Phase::scanning)
            view_->scrollToTop();
    });
    connect(view_, &ResultsView::menuRequested, this, [this](const QModelIndex& index, const QPoint& at) {
        if (QMenu* menu = menuFor(index)) {
            // popup() returns at once and nothing else keeps the menu. Without this the menu would
            // live, as a child of the list, until the list is destroyed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
}

// The view goes first: it must never outlive its model and delegate.
ResultsList::~ResultsList()
{
    // The model and the delegate are children and are deleted afterwards by QObject's destructor.
    // Deleting the view removes it from the children, so it is not deleted twice.
    delete view_;
}

QRect ResultsList::controlRect(const QModelIndex& index, ResultsDelegate::Hit control) const
{
    // The view's option carries the row's rect in viewport coordinates, which is where the
    // returned rect lies.
    return delegate_->controlRect(view_->optionFor(index), index, control);
}

QRect ResultsList::partRect(const QModelIndex& index, ResultsDelegate::Part part) const
{
    return delegate_->partRect(view_->optionFor(index), index, part);
}

QString ResultsList::toolTipAt(const QPoint& point) const
{
    const QModelIndex index = view_->indexAt(point);
    // The point is passed unchanged because option.rect is in the same viewport coordinates.
    return index.isValid() ? delegate_->toolTipAt(view_->optionFor(index), index, point) : QString();
}

void ResultsList::activate(const QModelIndex& index, ResultsDelegate::Hit control)
{
    // An index of another model is ignored.
    if (!index.isValid() || index.model() != rows_)
        return;
    const int row = index.row();
    using Hit = ResultsDelegate::Hit;
    switch (control) {
    case Hit::row:
    case Hit::checkBox:
    // These cases serve the view's signal and direct callers. The delegate ticks them itself and
    // emits activated only for the other controls.
    case Hit::categoryBox: ResultsDelegate::tick(*rows_, index); break;
    case Hit::reveal:
        if (const CleanItem* item = rows_->item(row); item && !item->urls.isEmpty())
            FileManager::reveal(item->urls);
        break;
    case Hit::ignore:
        if (const CleanItem* item = rows_->item(row))
            model_.ignore(CleanItem(*item));
        break;
    case Hit::fold:
        // group() also answers for item rows, so the kind check keeps folding to headers.
        if (const ItemGroup* group = rows_->group(row); group && rows_->kind(row) == ResultsModel::Kind::header) {
            const Category category = group->category;
            // The category is captured by value. The application model is told to toggle only when
            // the view calls back after its animation.
            view_->foldAnimated(category, [this, category] { model_.toggleCollapsed(category); });
        }
        break;
    case Hit::grant:
        // Checked again at the time of the click, since the button shows only while full disk
        // access is needed and not yet given.
        if (rows_->showsGrant(row))
            model_.setShowOnboarding(true);
        break;
    case Hit::none: break;
    }
}

QMenu* ResultsList::menuFor(const QModelIndex& index)
{
    // Only item rows of this list's model get a menu. Headers, warnings and the no-match row get
    // none.
    const CleanItem* found = index.isValid() && index.model() == rows_ ? rows_->item(index.row()) : nullptr;
    if (!found)
        return nullptr;
    // A copy, so the menu's actions still work if the model regroups while the menu is open.
    const CleanItem item = *found;
    auto* menu = new QMenu(this);
    // The reveal, preview and copy entries need at least one url. The ignore entry is added either
    // way.
    if (!item.urls.isEmpty()) {
        menu->addAction(L10n::text(QStringLiteral("Mostra nel Finder"), QStringLiteral("Show in Finder")), this,
                        [urls = item.urls] { FileManager::reveal(urls); });
        if (!item.usesTool()) {
            menu->addAction(L10n::text(QStringLiteral("Anteprima rapida"), QStringLiteral("Quick Look")), this,
                            [this, path = item.urls.first()] { emit previewRequested(path); });
        }
        menu->addAction(L10n::text(QStringLiteral("Copia percorso"), QStringLiteral("Copy path")), this,
                        [urls = item.urls] {
                            // The real paths, save bytes that no text can carry.
                            QStringList lines;
                            for (const QString& url : urls)
                                lines.append(NativePath::clipboardText(url));
                            QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
                        });
    }
    menu->addSeparator();
    menu->addAction(L10n::text(QStringLiteral("Ignora sempre"), QStringLiteral("Always ignore")), this,
                    [this, item] { model_.ignore(item); });
    return menu;
}
