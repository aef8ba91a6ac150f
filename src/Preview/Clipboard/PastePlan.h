#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Tarvel::PastePlan {

// What the clipboard offers, as far as the order of a paste depends on it.
struct Offer
{
    bool pageLink = false;       // a page-link record
    bool media = false;          // a media record
    bool markdown = false;       // a Markdown record
    bool fileURLs = false;       // local file URLs
    bool imageData = false;      // PNG or other picture data
    bool plainText = false;
    bool spreadsheet = false;    // rows of cells: tab-separated values, or tabbed plain text
    QString text;                // the plain text
};

// The page at the moment of the paste.
struct State
{
    bool editable = true;
    bool inCode = false;         // the container at the selection start holds code
    bool tableSelected = false;  // the selection is one table attachment
    bool lineSelection = false;  // rows, columns or cells of a table are selected
};

enum class Step {
    pageLink,    // a link to the copied page
    webAddress,  // the text as a link to itself
    media,       // the copied image or file, rewritten for this page
    markdown,    // the Markdown record, or multi-line plain text as blocks
    attachments, // files and pictures of other programs, copied into the folder
    cells,       // spreadsheet rows as a new table
    plainText,   // the plain text typed through the edit rules
    refuse,      // nothing suits: beep
};

// The steps to try, in order; each may decline, and the last always decides. A step
// that handles the paste ends it.
QList<Step> steps(const Offer &offer, const State &state);

// The trimmed text as a web address: no white space inside; "https://" put before a
// text starting with "www."; http and https need a host holding "." (or localhost),
// mailto needs something after the colon. None otherwise.
std::optional<QString> webAddress(const QString &text);

} // namespace Tarvel::PastePlan
