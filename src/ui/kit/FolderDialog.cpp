#include "FolderDialog.h"

#include <QDateTime>
#include <algorithm>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

namespace {

// The dialog sizes its columns for English headings and a short numeric
// date: "Dimensione" ran under "Tipo", and the system's own date format was
// cut in the middle. Those columns are widened, never narrowed, so that
// widths the user saved stay.
void fitColumns(QTreeView* view)
{
    QHeaderView* header = view->header();
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    // The file model writes its dates in the system locale's short format.
    constexpr int dateColumn = 3;
    if (header->count() > dateColumn) {
        const QString sample = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        const int margins = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
        const int wanted = view->fontMetrics().horizontalAdvance(sample) + margins;
        header->resizeSection(dateColumn, std::max(header->sectionSize(dateColumn), wanted));
    }
    // The room they take comes from the names' column, down to about twenty
    // characters, rather than from a scroll to the side.
    int total = 0;
    for (int column = 0; column < header->count(); ++column)
        total += header->sectionSize(column);
    const int overflow = total - (view->width() - 2 * view->frameWidth());
    const int shortestName = 20 * view->fontMetrics().averageCharWidth();
    if (overflow > 0 && header->count() > 0)
        header->resizeSection(0, std::max(shortestName, header->sectionSize(0) - overflow));
}

// The dialog builds its views when it first shows (or when told not to use
// the desktop's dialog): the columns are fitted as it shows.
class ColumnFitter final : public QObject {
public:
    explicit ColumnFitter(QFileDialog* dialog) : QObject(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            for (auto* view : watched->findChildren<QTreeView*>())
                fitColumns(view);
        }
        return false;
    }
};

}

namespace FolderDialog {

QStringList choose(QWidget* parent, const QString& startFolder, const QString& prompt, Selection selection)
{
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (selection == Selection::several)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(startFolder);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (selection == Selection::several) {
        for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
            if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    new ColumnFitter(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

}
