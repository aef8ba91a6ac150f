#pragma once

#include "Preview/Host/PageJumps.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/LinkOpener.h"
#include "Preview/View/MediaViews.h"
#include "SourceEditor/PathCompletion.h"
#include "Preview/Links/LinkTargets.h"
#include "Tarvel/PageArea/PageEditingRecord.h"
#include "Tarvel/PageArea/PageLocation.h"
#include "Tarvel/PageArea/RenderScheduler.h"
#include "Tarvel/PageArea/ScrollSync.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QCheckBox;
class QLabel;
class QSplitter;
class QStackedWidget;
class QTimer;

namespace Tarvel {

class AttributedText;
class LinkIndex;
class PageBreadcrumbs;
class PageDocument;
class PageLoadingView;
class SectionIndexView;
class PageTextView;
class TableWidths;
class RenderedPageHost;
struct RenderedPage;
class AppSettings;
class SourceEditorView;
class SpellChecker;
class WindowPresentation;

// The page area of a documentation window: one page document shown as its rendered
// page (visual and preview modes), its Markdown source (markdown mode) or, in markdown
// mode with room for it, the source beside a read-only preview, under a header with
// the page's place in the folder and, for a page that cannot be changed, a banner
// saying why. A page that is not UTF-8 text shows only as its source, edited byte for
// byte; so does a page nested too deep to be read rendered. Follows the presentation's mode, side-by-side switch and split fraction.
// Switching modes keeps the caret and the source offset at the top of the view; the
// shown view's top offset is written to the presentation as the reader scrolls.
class PageAreaView final : public QWidget, private CompletionSource
{
    Q_OBJECT

public:
    explicit PageAreaView(WindowPresentation &presentation, QWidget *parent = nullptr);
    ~PageAreaView() override;

    // Shows the document, rendered against settings (its folder, file and style);
    // location, when known, names the page's place in the header.
    void showPage(std::shared_ptr<PageDocument> document, PageRenderSettings settings = {},
                  std::optional<PageLocation> location = std::nullopt);
    // The page's place changed (the tree was reloaded, the page moved).
    void setLocation(std::optional<PageLocation> location);
    // What the shown page renders against changed (the folder's tree or link index, the
    // page's own place): it renders again when its links would show otherwise.
    void setRenderSettings(PageRenderSettings settings);
    void showNoPage();
    // The page could not be opened: "This page can’t be read.", and why when known.
    void showUnreadable(const QString &reason = {});
    QLabel *unreadableLabel() const { return m_unreadableLabel; }
    // A page is opening: after a short delay, a placeholder with its title.
    void showLoading(const QString &title);
    PageLoadingView *loadingView() const { return m_loading; }
    // A section without a page of its own: its crumbs and the list of its entries.
    void showSection(const PageLocation &location);

    const std::shared_ptr<PageDocument> &document() const { return m_record.document(); }
    PageEditingRecord &record() { return m_record; }
    RenderScheduler &renderScheduler() { return m_renders; }
    // The rendered page's view of the page shown now; each of the recently shown pages
    // keeps a view of its own, which shows again when its page comes back.
    PageTextView *visualView() const;
    // The rendered text of the shown page: the rendered view's while it holds the page,
    // else the latest render's (of the bytes the page had then, as the view would
    // show it); null until the page has been rendered.
    const AttributedText *renderedText() const;
    RenderedPageHost *renderedPages() const { return m_pages; }
    SourceEditorView *sourceView() const { return m_source; }
    // Follows the links of the rendered page; the window gives it a page opener.
    LinkOpener &linkOpener() { return m_links; }
    QSplitter *splitter() const { return m_splitter; }
    // What links on the shown page can point to; offered while a link destination is
    // typed in the source. Cleared when another page is shown.
    // The folder's link index for what the attachment questions tell; may give null.
    void setLinkIndexSource(std::function<const LinkIndex *()> source);
    void setLinkTargets(LinkTargets targets);
    const LinkTargets &linkTargets() const { return m_linkTargets; }
    // The application's settings the area follows: scrolling together, spelling, and
    // the source's line numbers, wrapping and automatic pairs. Without them (tests) the
    // defaults hold. Must outlive the area.
    void setSettings(AppSettings *settings);
    // Where the tables widened to the page area are remembered, for the pages of the
    // folder at folderPath; without it (tests) each view keeps them for its life.
    // Must outlive the area.
    void setTableWidths(TableWidths *store, const QString &folderPath);
    // Side by side, the panes scroll together while this is on (the default); written
    // to the settings when the area has them.
    void setScrollTogether(bool on);
    // Undo (true) or Redo of the window, asked when the page has no step of its own;
    // answers whether it took one.
    void setUndoFallback(std::function<bool(bool undo)> fallback) { m_undoFallback = std::move(fallback); }
    // The "Scroll Together" switch over the preview pane.
    QCheckBox *scrollTogetherSwitch() const { return m_scrollTogetherSwitch; }
    ScrollSync &scrollSync() { return m_scrollSync; }
    // The caret of the view that has it, as a byte offset of the page's source.
    std::optional<qint64> caretSourceOffset() const;
    // Scrolls the rendered page of pageID to the jump's heading or source offset once
    // that page is shown; each jump id is carried out once. Empty clears it.
    void setJump(std::optional<PageJump> jump, const QString &pageID = {});
    // Puts the caret at a byte offset of the shown page's source once the page shows
    // its current bytes: now, or when the render on its way arrives. Showing another
    // document drops it.
    void placeCaretWhenShown(qint64 sourceOffset);

    // Whether the page's title no longer matches its file name (the folder's tree
    // knows the file), for the note under the title that offers to rename the file.
    void setTitleDiffersCheck(std::function<bool(const QString &pageID, const QByteArray &bytes)> check);
    // Shows or withdraws the note for the page as it is now.
    void updateTitleNote();

    // The header's text: the crumbs, then the page's title ("Docs › Guide › … › Install").
    // Without a location, the folders and file name of the page id.
    static QString headerText(const std::optional<PageLocation> &location, const QString &pageID);

Q_SIGNALS:
    // A crumb of the location row was clicked.
    void crumbActivated(const PageLocation::Crumb &crumb, Qt::KeyboardModifiers modifiers);
    // An entry of a shown section's index was clicked.
    void entryActivated(const QString &id, Qt::KeyboardModifiers modifiers);
    // The jump with this id was carried out.
    void jumpHandled(qint64 id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMode();
    void showViews(bool movesCaret);
    void applySettings();
    void installSpellChecker(PageTextView *view);
    // The source offset at the top of the view in charge of the reading position.
    std::optional<qsizetype> shownTopOffset() const;
    void reportTopOffset(std::optional<qsizetype> offset);
    // Puts offset at the top of the view in charge, now and once more after layout.
    void placeTop(qsizetype offset);
    // The pending jump's offset when it is the source's to carry out; consumes it.
    std::optional<qsizetype> takeSourceJump();
    void applySplit();
    void applyEditability();
    void documentChanged(PageEditingRecord::Origin origin);
    void requestRender();
    // A page shown from the render of its leading blocks takes its whole render now.
    void completeWhole();
    // Shows the render of the current bytes in the rendered view, made now from the
    // latest render when none is at hand.
    void presentCurrent();
    void showRender(const RenderKey &key, const std::shared_ptr<const PageSnapshot> &snapshot);
    RenderKey currentKey() const;
    bool isUnreadable() const;
    bool visualShown() const;
    bool sourceShown() const;
    void moveCaretTo(std::optional<qint64> offset, bool keepsScroll);
    // Hands a render of the current page to the rendered page host.
    void present(const std::shared_ptr<const PageSnapshot> &snapshot);
    RenderedPage renderedPage(const std::shared_ptr<const PageSnapshot> &snapshot);
    void setUpVisual(PageTextView *view);
    void visualChanged(PageTextView *view);
    // What a kept view shows: the render handed to it last and the bytes its text
    // stands for: those of the render, or after its own edits those of its document
    // at the revision they made (a copy of the bytes held there would have each next
    // key copy the whole page).
    struct KeptView
    {
        std::shared_ptr<const PageSnapshot> handed;
        QByteArray bytes;
        std::weak_ptr<const PageDocument> edited;
        std::optional<qint64> editedRevision; // set once the view edited its document
        bool shows(const PageDocument &page) const;
    };
    std::unordered_map<const PageTextView *, KeptView> m_keptViews;
    std::optional<PageJump> m_jump;
    QString m_jumpPage;
    std::optional<qint64> m_pendingCaret;
    void placePendingCaret();
    // The render handed to the host last, and the key of the page it belongs to.
    std::shared_ptr<const PageSnapshot> m_presented;
    std::optional<QString> m_presentedKey;
    // The render of the current page's leading blocks shown while its whole render is
    // on its way, and the key of that render.
    std::shared_ptr<const PageSnapshot> m_lead;
    RenderKey m_leadKey;
    // The characters of the lead typed in before the whole render is in.
    std::optional<qsizetype> m_leadTypingLimit;
    // The render begun for a page shown while its rendered view is hidden; that view
    // shows it (or a render made from it) once it is shown.
    std::optional<RenderKey> m_hiddenRenderKey;
    // While the rendered view is hidden, it takes the page once the source has been
    // left alone a while (a page just opened, longer: the source lays it out and
    // colours it first), and writes it on between bursts of keys: each key in the
    // source holds its slices until the source has been left alone again, so that no
    // key waits for a slice and a later switch finds the page written.
    QTimer *m_hiddenFill = nullptr;
    // Then, left alone up to the longer pause, the render of the bytes typed is made.
    QTimer *m_hiddenRender = nullptr;
    // Code typed in the visual view is rendered once the typing pauses, for its colours.
    QTimer *m_codeLook = nullptr;
    QElapsedTimer m_codeTyped; // since the last key typed in code
    static constexpr int hiddenFillOpenPauseMs = 2000;
    static constexpr int hiddenFillPauseMs = 150;
    void fillHiddenVisual();
    void holdHiddenFill();
    void stopHiddenFill();
    void releaseHeldFill();
    QPointer<PageTextView> m_heldVisual;
    bool m_presenting = false;
    QTimer *m_releaseMemory = nullptr;

    WindowPresentation &m_presentation;
    PageEditingRecord m_record;
    RenderScheduler m_renders;
    LinkOpener m_links;
    MediaAttachmentViews m_media;
    QLabel *m_header;
    PageBreadcrumbs *m_crumbs;
    QLabel *m_banner;
    QStackedWidget *m_stack;
    QLabel *m_empty;
    QLabel *m_unreadableLabel;
    QWidget *m_sourceBox;
    QWidget *m_previewBox;
    QWidget *m_sourceHeader;
    QWidget *m_previewHeader;
    QCheckBox *m_scrollTogetherSwitch;
    PageLoadingView *m_loading;
    SectionIndexView *m_section;
    QSplitter *m_splitter;
    RenderedPageHost *m_pages;
    QPointer<PageTextView> m_visual;
    SourceEditorView *m_source;
    // What applyMode last showed, so a mode change reads the caret where it was.
    bool m_showsVisual = true;
    bool m_showsSource = false;
    bool m_sourceStale = false;
    bool m_sourcePagePending = false;
    bool m_visualStale = false;
    bool m_applyingSplit = false;
    // The shown page is not UTF-8 text (decided when it is shown).
    bool m_unreadable = false;
    // The shown page nests too deep to be read rendered (decided when it is shown).
    bool m_tooDeep = false;
    quint64 m_placeGeneration = 0;
    QPointer<AppSettings> m_settings;
    TableWidths *m_tableWidths = nullptr;
    QString m_tableFolder;
    QSet<QString> m_widenedTables; // without a store
    // Diagrams of the shown page whose source is open (source offsets of their
    // blocks), and the one whose source the caret goes into once it shows.
    QSet<qint64> m_openDiagrams;
    std::optional<qint64> m_revealedDiagram;
    // The settings with the diagram style: drawn per the setting, framed and opened
    // only on an editable page.
    PageRenderSettings withDiagramStyle(PageRenderSettings settings) const;
    void setDiagramSource(qint64 offset, bool open);
    void placeCaretInOpenDiagram(PageTextView *view);
    void closeDiagramsAwayFromCaret(PageTextView *view);
    std::shared_ptr<const SpellChecker> m_spellChecker;
    std::optional<PageLocation> m_location;
    void updateHeader();
    void updateAttachmentContext();
    std::function<const LinkIndex *()> m_linkIndexSource;
    std::optional<qsizetype> undoStep(bool undo);
    std::function<bool(bool undo)> m_undoFallback;
    std::function<bool(const QString &pageID, const QByteArray &bytes)> m_titleDiffers;
    void applyScrollSync();
    PathCompletion completion() const override;
    LinkTargets m_linkTargets;
    ScrollSync m_scrollSync;
    std::shared_ptr<ScrollSyncPane> m_sourcePane;
    std::shared_ptr<ScrollSyncPane> m_previewPane;
    bool m_scrollTogether = true;
};

} // namespace Tarvel
