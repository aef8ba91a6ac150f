/*
 * Fills a scrolling column with facts about the selected page. reload() starts an asynchronous
 * load of those facts into m_info, and rebuild() throws the column away and makes a new one from
 * m_info and the folder's link index. A change of the tree or the selection runs reload() and then
 * rebuild(), a finished load runs rebuild() again, and a change of the link index runs rebuild()
 * alone. m_generation ties a load to the request that started it, so that a late result is
 * dropped. The free helpers and AttachmentRow supply the texts, labels and rows that rebuild()
 * puts together.
 */
#include "Tarvel/Inspector/View/PageInfoView.h"

#include "Tarvel/App/View/ThemeIcon.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/PageArea/PageLocation.h"
#include "Tarvel/Sidebar/View/ShowInFileManager.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Workspace/AttachmentPaths.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QFontDatabase>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// An empty result tells the caller to format the date itself. Calendar days are compared, not
// elapsed hours: at 00:10 a change made at 23:50 is already "Yesterday", though it is twenty
// minutes old.
QString dayText(const QDateTime &date)
{
    const QDate day = date.date();
    const QDate today = QDate::currentDate();
    if (day == today)
        return PageInfoView::tr("Today");
    if (day == today.addDays(-1))
        return PageInfoView::tr("Yesterday");
    return QString();
}

// The day word replaces the date but not the time, so a recent change reads "Today, " and the
// locale's short time, and an older one the short date with the same ending.
QString updatedText(const QDateTime &date)
{
    const QLocale locale;
    const QString day = dayText(date);
    return (day.isEmpty() ? locale.toString(date.date(), QLocale::ShortFormat) : day) + QStringLiteral(", ")
           + locale.toString(date.time(), QLocale::ShortFormat);
}

// Unlike updatedText() this drops the time of day and spells an older date in the locale's long
// format.
QString createdText(const QDateTime &date)
{
    const QString day = dayText(date);
    return day.isEmpty() ? QLocale().toString(date.date(), QLocale::LongFormat) : day;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A palette role instead of a fixed colour, so the text follows a change between light and
    // dark palettes.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// The size comes from the base font even when the family is the system's fixed one, so both kinds
// of caption match: a 10 point base gives 8.5 points. The base must be sized in points, since a
// font sized in pixels reports a point size of -1.
QFont captionFont(const QFont &base, bool monospaced)
{
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

// A text drawn as a link, activated by a click or from the keyboard.
QLabel *linkLabel(const QString &text, QWidget *parent)
{
    // The text is escaped because the label reads it as rich text; a page title such as "A & B"
    // would otherwise be taken for markup. The "#" target leads nowhere: the label just emits
    // linkActivated, and the caller connects what should happen.
    auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    // Assistive tools get the plain text instead of the label's markup.
    label->setAccessibleName(text);
    return label;
}

// A titled group of rows: the title in small capitals, then the rows.
QVBoxLayout *addSection(QVBoxLayout *column, const QString &title, QWidget *parent)
{
    // The layout returned is already part of the column, so rows the caller adds to it later
    // appear under the heading.
    auto *section = new QVBoxLayout;
    section->setSpacing(6);
    auto *heading = new QLabel(title.toUpper(), parent);
    // The capitals are for the eye; the accessible name keeps the title as it was written.
    heading->setAccessibleName(title);
    heading->setForegroundRole(QPalette::PlaceholderText);
    QFont font = captionFont(heading->font(), false);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    section->addWidget(heading);
    column->addLayout(section);
    return section;
}

// One file the page links to: its kind, its name, and its size or "missing".
class AttachmentRow final : public QWidget
{
public:
    // The path is relative to the root: "/docs" and "assets/a.png" give "/docs/assets/a.png".
    // Whether the file is missing is the caller's word and is not checked here.
    AttachmentRow(const QString &path, bool missing, const QString &root, QWidget *parent)
        : QWidget(parent)
        , m_file(root + u'/' + path)
        , m_missing(missing)
    {
        setObjectName(QStringLiteral("attachmentRow"));
        setToolTip(path);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *icon = new QLabel(this);
        const QIcon symbol = themeIcon(AttachmentPaths::isImage(path) ? QStringLiteral("image-x-generic") : QStringLiteral("text-x-generic"));
        icon->setPixmap(symbol.pixmap(16, 16));
        row->addWidget(icon);
        auto *name = new QLabel(this);
        const QString fileName = path.section(u'/', -1);
        name->setText(fileName);
        name->setToolTip(path);
        // With the Ignored policy a long file name does not force the row wider, which matters
        // because the view has no horizontal scroll bar. The label takes the width that is left,
        // and resizeEvent() shortens the text to it.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(40);
        m_name = name;
        m_fileName = fileName;
        row->addWidget(name, 1);
        row->addSpacing(6);
        QLabel *size;
        // The size is read from disk while the row is being made, so it is as fresh as the last
        // rebuild(). A missing file is not asked for one.
        if (missing) {
            size = new QLabel(QStringLiteral("missing"), this);
            QPalette palette = size->palette();
            palette.setColor(QPalette::WindowText, QColor(Qt::red));
            size->setPalette(palette);
        } else {
            size = secondaryLabel(PageInfo::fileSizeText(QFileInfo(m_file).size()), this);
            // secondaryLabel() turns wrapping on; a size such as "12 KB" should stay on one line
            // beside the name.
            size->setWordWrap(false);
        }
        size->setObjectName(QStringLiteral("attachmentSize"));
        size->setFont(captionFont(size->font(), false));
        row->addWidget(size);
        // Built from the full file name, since the label may show a shortened one.
        setAccessibleName(fileName + QStringLiteral(", ") + size->text());
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
            // The menu is a child of the row and deletes itself on closing, so right-clicking
            // repeatedly does not pile up menus.
            auto *menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            QAction *show = menu->addAction(PageInfoView::tr("Show in File Manager"));
            show->setEnabled(!m_missing);
            connect(show, &QAction::triggered, this, [this] { showInFileManager(m_file, this); });
            menu->popup(mapToGlobal(position));
        });
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Shortened from the stored name, not from the label's present text; otherwise a row made
        // narrow and then wide again could not get its letters back. Cutting in the middle keeps
        // the start of the name and its extension in view.
        m_name->setText(m_name->fontMetrics().elidedText(m_fileName, Qt::ElideMiddle, m_name->width()));
    }

private:
    QString m_file;
    bool m_missing = false;
    QLabel *m_name = nullptr;
    QString m_fileName;
};

} // namespace

// The navigation may be null. Then nothing follows the selection, reload() finds no page, and the
// column stays empty.
PageInfoView::PageInfoView(OpenFolder &folder, WindowNavigation *navigation, PageOpener openElsewhere,
                           QWidget *parent)
    : QScrollArea(parent)
    , m_folder(&folder)
    , m_navigation(navigation)
    , m_openElsewhere(std::move(openElsewhere))
{
    setObjectName(QStringLiteral("pageInfoView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // reload() does not clear m_info when it starts a load, so the rebuild() after it keeps the
    // facts on show and brings the link sections up to date without waiting for the load.
    connect(&folder, &OpenFolder::treeChanged, this, [this] {
        reload();
        rebuild();
    });
    connect(&folder, &OpenFolder::linkIndexChanged, this, &PageInfoView::rebuild);
    if (navigation) {
        connect(navigation, &WindowNavigation::selectionChanged, this, [this] {
            reload();
            rebuild();
        });
    }
    reload();
    rebuild();
}

PageInfoView::~PageInfoView() = default;

void PageInfoView::reload()
{
    // Counted up before the early return as well, so that a load still running cannot bring facts
    // back after the selection is gone. If load 3 is under way when the selection changes, the
    // counter becomes 4 and the result of 3 is dropped.
    const quint64 generation = ++m_generation;
    if (!m_folder || !m_navigation || !m_navigation->selection()) {
        m_info.reset();
        return;
    }
    QPointer<PageInfoView> self(this);
    whenFinished(this, PageInfo::load(*m_navigation->selection(), m_folder->tree()),
                 [self, generation](const std::optional<std::optional<PageInfo>> &loaded) {
                     // A load overtaken by a newer one leaves the facts to it.
                     if (!self || generation != self->m_generation)
                         return;
                     // Two layers of optional become one: no result from the job and a result
                     // without facts both leave m_info empty, and rebuild() then shows an empty
                     // column.
                     self->m_info = loaded.value_or(std::nullopt);
                     self->rebuild();
                     // Sent after rebuild(), so a listener finds the new widgets in place. It is
                     // sent for a load without facts too.
                     Q_EMIT self->infoShown();
                 });
}

void PageInfoView::openLinkingPage(const QString &page, Qt::KeyboardModifiers modifiers)
{
    // The new window is decided first, because Ctrl+Shift contains Ctrl and would otherwise pass
    // for a new tab. Ctrl+Alt therefore opens a window as well.
    const bool newWindow =
        modifiers & Qt::AltModifier || (modifiers & Qt::ControlModifier && modifiers & Qt::ShiftModifier);
    const bool newTab = !newWindow && modifiers & Qt::ControlModifier;
    // Without an opener the modifiers have no effect and the page opens in place.
    if ((newWindow || newTab) && m_openElsewhere) {
        m_openElsewhere(page, newWindow);
        return;
    }
    if (m_navigation)
        m_navigation->navigate(page);
}

void PageInfoView::rebuild()
{
    // The new column is built apart from the view, with its widgets as children, and replaces the
    // old one in a single step at the end.
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("pageInfoColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(18);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    if (m_info && m_folder) {
        const PageInfo &info = *m_info;
        const DocumentationTree &tree = m_folder->tree();
        QVBoxLayout *location = addSection(layout, tr("Location"), column);
        auto *place = new QLabel(info.locationPath, column);
        place->setObjectName(QStringLiteral("pageInfoLocation"));
        place->setWordWrap(true);
        location->addWidget(place);
        auto *path = secondaryLabel(info.relativePath, column);
        path->setObjectName(QStringLiteral("pageInfoPath"));
        path->setFont(captionFont(path->font(), true));
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        location->addWidget(path);
        auto *reveal = linkLabel(tr("Show in File Manager"), column);
        reveal->setObjectName(QStringLiteral("pageInfoReveal"));
        // The file is copied into the handler, so the link goes on pointing to the page this
        // column was built for even after m_info is replaced.
        connect(reveal, &QLabel::linkActivated, this,
                [this, file = info.url.toLocalFile()] { showInFileManager(file, this); });
        location->addWidget(reveal);

        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(6);
        // Puts a fact in the row after the last one used, so a date the page lacks leaves no gap
        // in the grid.
        auto addFact = [&](const QString &label, const QString &value, const QString &name) {
            const int row = grid->rowCount();
            grid->addWidget(secondaryLabel(label, column), row, 0, Qt::AlignLeft | Qt::AlignTop);
            auto *text = new QLabel(value, column);
            text->setObjectName(name);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(text, row, 1, Qt::AlignLeft | Qt::AlignTop);
        };
        if (info.updated)
            addFact(tr("Updated"), updatedText(*info.updated), QStringLiteral("pageInfoUpdated"));
        if (info.created)
            addFact(tr("Created"), createdText(*info.created), QStringLiteral("pageInfoCreated"));
        addFact(tr("Size"), PageInfo::sizeText(info.size), QStringLiteral("pageInfoSize"));
        // The values take the spare width, which keeps the label column as narrow as its longest
        // label.
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);

        // The selection is read afresh instead of being taken from m_info, which may still
        // describe the page before. Without a link index the three link sections are left out, so
        // "No pages link here" appears just when an index has been asked.
        const std::optional<QString> selection = m_navigation ? m_navigation->selection() : std::nullopt;
        if (const std::optional<LinkIndex> &index = m_folder->linkIndex(); index && selection) {
            const QStringList linking = index->linkingPages(*selection);
            QVBoxLayout *linked = addSection(layout, tr("Linked From · %1").arg(linking.size()), column);
            if (linking.isEmpty())
                linked->addWidget(secondaryLabel(tr("No pages link here"), column));
            for (const QString &page : linking) {
                // The index names pages by id and the tree supplies the title; a page the tree
                // cannot place is listed under its id.
                const std::optional<PageLocation> at = PageLocation::build(page, tree);
                const QString title = at ? at->title : page;
                auto *button = linkLabel(title, column);
                button->setObjectName(QStringLiteral("linkingPage"));
                button->setToolTip(tr("Open %1; Ctrl-click opens a new tab, Ctrl+Shift-click a new window").arg(title));
                // The modifier keys are read when the link is activated, not when the row is made.
                connect(button, &QLabel::linkActivated, this,
                        [this, page] { openLinkingPage(page, QApplication::keyboardModifiers()); });
                linked->addWidget(button);
            }

            const QList<LinkIndex::Attachment> attachments = index->attachments(*selection);
            QVBoxLayout *files = addSection(layout, tr("Attachments · %1").arg(attachments.size()), column);
            if (attachments.isEmpty())
                files->addWidget(secondaryLabel(tr("No attachments"), column));
            for (const LinkIndex::Attachment &attachment : attachments)
                files->addWidget(new AttachmentRow(attachment.path, attachment.missing, tree.rootURL().toLocalFile(), column));

            const QList<ResolvedLink> broken = index->brokenLinks(*selection);
            // This section appears just when there is something broken, whereas the two before it
            // say so when they are empty.
            if (!broken.isEmpty()) {
                QVBoxLayout *links = addSection(layout, tr("Broken Links · %1").arg(broken.size()), column);
                for (const ResolvedLink &link : broken) {
                    auto *row = new QVBoxLayout;
                    // Destination and problem sit 1 pixel apart and the links 6, so each problem
                    // reads as belonging to the destination above it.
                    row->setSpacing(1);
                    auto *destination = new QLabel(link.link.destination, column);
                    destination->setObjectName(QStringLiteral("brokenLink"));
                    destination->setFont(captionFont(destination->font(), true));
                    destination->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    destination->setWordWrap(true);
                    row->addWidget(destination);
                    auto *problem = secondaryLabel(link.problem ? PageInfo::problemText(*link.problem) : QString(), column);
                    problem->setFont(captionFont(problem->font(), false));
                    row->addWidget(problem);
                    links->addLayout(row);
                }
            }
        }

        // There are three cases: no note means no section, an empty note gives the one sentence
        // from allVisualText(), and a filled note gives a sentence followed by its lines.
        if (info.markdownNote) {
            QVBoxLayout *markdown = addSection(layout, tr("Markdown"), column);
            if (info.markdownNote->isEmpty()) {
                markdown->addWidget(secondaryLabel(MarkdownNote::allVisualText(), column));
            } else {
                markdown->addWidget(secondaryLabel(MarkdownNote::someMarkdownText(), column));
                for (const QString &line : info.markdownNote->lines())
                    markdown->addWidget(new QLabel(line, column));
            }
        }
    }
    layout->addStretch(1);
    // The old column goes with its widgets; the scroll position stays where it was.
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    delete takeWidget();
    setWidget(column);
    m_column = column;
    // Put back once the new column is in, because a scroll bar clamps its value to the current
    // range: 300 in a range that ends at 120 becomes 120.
    verticalScrollBar()->setValue(scroll);
}

} // namespace Tarvel
