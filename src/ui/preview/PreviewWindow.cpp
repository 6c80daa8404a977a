#include "PreviewWindow.h"

#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "model/Names.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/ProgressPane.h"
#include "ui/kit/ScreenFit.h"
#include "ui/kit/TextStyles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr QSize largestPicture(2400, 2400);
constexpr QSize preferredSize(720, 540);

// A picture drawn as large as fits, proportions kept, centred.
class PictureView final : public QWidget {
public:
    explicit PictureView(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void setImage(const QImage& image)
    {
        image_ = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (image_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = image_.size() / image_.devicePixelRatio();
        const QSizeF room = contentsRect().size();
        if (size.width() > room.width() || size.height() > room.height())
            size.scale(room, Qt::KeepAspectRatio);
        const QRectF target(contentsRect().x() + (room.width() - size.width()) / 2,
                            contentsRect().y() + (room.height() - size.height()) / 2, size.width(), size.height());
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

QString dateText(const QDateTime& date)
{
    return Names::mediumDate(date) + QStringLiteral(", ")
           + L10n::locale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

}

PreviewWindow::PreviewWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    Accessibility::install();
    setWindowTitle(L10n::text(QStringLiteral("Anteprima rapida"), QStringLiteral("Quick Look")));
    // The window itself holds the keyboard where the page shown has nothing to
    // take it (the facts, a picture), so that a reader hears it focused; by a
    // click alone, so that Tab never stops on it beside the text.
    setFocusPolicy(Qt::ClickFocus);
    ScreenFit::keep(this, ScreenFit::Sizes{preferredSize, {}, false});
    // Placed over its owner before its first showing, by the size it opens at.
    resize(preferredSize);

    title_ = new ElidedLabel(this);
    title_->setObjectName(QStringLiteral("previewTitle"));
    title_->setFont(TextStyles::semibold(font()));
    subtitle_ = new ElidedLabel(this);
    subtitle_->setObjectName(QStringLiteral("previewSubtitle"));
    subtitle_->setElideMode(Qt::ElideRight);
    TextStyles::setTone(subtitle_, TextStyles::Tone::secondary);

    pages_ = new QStackedWidget(this);
    reading_ = new ProgressPane(pages_);
    picture_ = new PictureView(pages_);
    text_ = new QPlainTextEdit(pages_);
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->installEventFilter(this);
    facts_ = new QWidget(pages_);
    auto* factsOuter = new QVBoxLayout(facts_);
    factsForm_ = new QFormLayout;
    factsForm_->setLabelAlignment(Qt::AlignRight);
    factsOuter->addStretch(1);
    factsOuter->addLayout(factsForm_);
    factsOuter->addStretch(2);
    pages_->addWidget(reading_);
    pages_->addWidget(picture_);
    pages_->addWidget(text_);
    pages_->addWidget(facts_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(2);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    layout->addSpacing(8);
    layout->addWidget(pages_, 1);
}

// Nothing waits for a read still running: its result goes with its watcher.
PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setFile(const std::optional<QString>& path)
{
    if (file_ == path)
        return;
    file_ = path;
    emit fileChanged();
}

void PreviewWindow::showFile(const std::optional<QString>& path)
{
    ++generation_;
    if (!path) {
        content_.reset();
        setFile(std::nullopt);
        hide();
        return;
    }
    setFile(path);
    content_.reset();
    title_->setText(FS::displayName(*path));
    // The page that shows the entry is read by its name, as its title shows it.
    text_->setAccessibleName(title_->text());
    picture_->setAccessibleName(title_->text());
    subtitle_->setText(FS::displayPath(*path));
    reading_->setMessage(FS::displayPath(*path));
    pages_->setCurrentWidget(reading_);
    keepKeyboard();

    // Read on the process's shared pool, which the application joins as it
    // ends: closing this window or quitting never waits for a read here. The
    // read holds nothing of the window, and a result that comes after a newer
    // request, a close or the window's end is dropped.
    const int run = generation_;
    const QString entry = *path;
    auto* watcher = new QFutureWatcher<PreviewContent>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        if (pending_ == watcher)
            pending_ = nullptr;
        if (run == generation_)
            present(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                         [entry] { return PreviewContent::read(entry, largestPicture); }));
    pending_ = watcher;
    if (!isVisible()) {
        if (parentWidget()) {
            const QRect owner = parentWidget()->window()->geometry();
            move(owner.center() - rect().center());
        }
        show();
    }
    raise();
    activateWindow();
}

void PreviewWindow::present(const PreviewContent& content)
{
    content_ = content;
    QStringList summary{content.kindText};
    if (content.size)
        summary << formatBytes(*content.size);
    subtitle_->setText(summary.join(QStringLiteral(" · ")));

    while (factsForm_->rowCount() > 0)
        factsForm_->removeRow(0);
    for (const auto& [label, text] : facts()) {
        auto* value = new QLabel(text, facts_);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* name = new QLabel(label, facts_);
        name->setTextFormat(Qt::PlainText);
        factsForm_->addRow(name, value);
    }

    switch (content.kind) {
    case PreviewContent::Kind::image:
        static_cast<PictureView*>(picture_)->setImage(content.image);
        pages_->setCurrentWidget(picture_);
        break;
    case PreviewContent::Kind::text:
        text_->setPlainText(content.textCut ? content.text + QStringLiteral("\n…") : content.text);
        pages_->setCurrentWidget(text_);
        break;
    case PreviewContent::Kind::facts:
        pages_->setCurrentWidget(facts_);
        break;
    }
    keepKeyboard();
}

// Named as the window's own focus before it is active: the window it opens
// from still holds the keyboard then, and Qt, finding it elsewhere, would give
// this window none.
void PreviewWindow::keepKeyboard()
{
    (pages_->currentWidget() == text_ ? static_cast<QWidget*>(text_) : this)->setFocus(Qt::OtherFocusReason);
}

std::optional<PreviewContent::Kind> PreviewWindow::shownKind() const
{
    if (!content_)
        return std::nullopt;
    return content_->kind;
}

QString PreviewWindow::shownText() const
{
    return text_->toPlainText();
}

QList<std::pair<QString, QString>> PreviewWindow::facts() const
{
    QList<std::pair<QString, QString>> rows;
    if (!content_)
        return rows;
    const PreviewContent& c = *content_;
    rows.append({L10n::text(QStringLiteral("Nome"), QStringLiteral("Name")), c.name});
    rows.append({L10n::text(QStringLiteral("Tipo"), QStringLiteral("Kind")), c.kindText});
    if (c.size)
        rows.append({L10n::text(QStringLiteral("Dimensione"), QStringLiteral("Size")), formatBytes(*c.size)});
    if (c.created)
        rows.append({L10n::text(QStringLiteral("Creato"), QStringLiteral("Created")), dateText(*c.created)});
    if (c.modified)
        rows.append({L10n::text(QStringLiteral("Modificato"), QStringLiteral("Modified")), dateText(*c.modified)});
    rows.append({L10n::text(QStringLiteral("Posizione"), QStringLiteral("Where")), FS::displayPath(FS::parent(c.path))});
    if (!c.problem.isEmpty())
        rows.append({L10n::text(QStringLiteral("Errore"), QStringLiteral("Error")), c.problem});
    return rows;
}

QStringList PreviewWindow::shownFacts() const
{
    QStringList lines;
    for (const auto& [label, value] : facts())
        lines << label + QStringLiteral(": ") + value;
    return lines;
}

void PreviewWindow::waitForReadingForTesting()
{
    while (QFutureWatcher<PreviewContent>* watcher = pending_) {
        watcher->waitForFinished();
        QCoreApplication::sendPostedEvents(watcher);
        if (pending_ == watcher) // finished, but not reported yet
            QCoreApplication::processEvents();
    }
}

bool PreviewWindow::closesPreview(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space;
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (closesPreview(event)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The text keeps the keyboard focus for scrolling; Escape and Space still close.
bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_ && event->type() == QEvent::KeyPress && closesPreview(static_cast<QKeyEvent*>(event))) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    ++generation_;
    content_.reset();
    setFile(std::nullopt);
    QWidget::closeEvent(event);
}
