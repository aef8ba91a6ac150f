/*
 * Checks two decisions made before a paste: whether a text is a web address, and which steps suit
 * the clipboard's offer in the page's current state. The step tests build an offer from small
 * helpers, pair it with one of five states and compare the whole list, so a wrong order fails as
 * well as a wrong step.
 */
#include "Preview/Clipboard/PastePlan.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using PastePlan::Step;

TEST(PastePlan, WebAddresses)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"  https://example.com/a?b=1 \n", QStringLiteral("https://example.com/a?b=1")},
        {"WWW.Example.org", QStringLiteral("https://WWW.Example.org")},
        {"http://localhost:8080/x", QStringLiteral("http://localhost:8080/x")},
        {"mailto:someone@example.com", QStringLiteral("mailto:someone@example.com")},
        {"http://intranet/x", std::nullopt},
        {"https://example.com/a b", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(PastePlan::webAddress(QString::fromUtf8(text)), expected) << text;
}

struct OrderCase
{
    const char *name;
    PastePlan::Offer offer;
    PastePlan::State state;
    QList<Step> expected;
};

// Sets the flag together with the text, as an offer of plain text needs both.
PastePlan::Offer text(const char *plain)
{
    PastePlan::Offer offer;
    offer.plainText = true;
    offer.text = QString::fromUtf8(plain);
    return offer;
}

// Takes the offer by value and returns the changed copy, so calls can be nested to raise several
// flags: with(with(text("x"), &O::media), &O::fileURLs) has three set.
PastePlan::Offer with(PastePlan::Offer offer, bool PastePlan::Offer::*member)
{
    offer.*member = true;
    return offer;
}

TEST(PastePlan, StepsInOrder)
{
    using O = PastePlan::Offer;
    // Left at its defaults, this is an editable page with nothing special selected. Each state
    // after it changes a single field, so a different plan comes from that field.
    PastePlan::State page;
    PastePlan::State code;
    code.inCode = true;
    PastePlan::State readOnly;
    readOnly.editable = false;
    PastePlan::State rows;
    rows.lineSelection = true;
    PastePlan::State table;
    table.tableSelected = true;
    // Code takes plain text alone, even for an address or spreadsheet rows. A file URL leads to
    // the attachments step and keeps an address from becoming a link, though own Markdown or
    // copied media still comes first. Picture data leads to attachments when it is alone, but
    // gives way to text beside it. A read-only page, selected rows, a selected table or an empty
    // offer gives refuse as the sole step.
    const OrderCase cases[] = {
        {"plain text", text("words"), page, {Step::markdown, Step::plainText}},
        {"page link first", with(with(text("[P](p.md)"), &O::pageLink), &O::markdown), page,
         {Step::pageLink, Step::markdown, Step::plainText}},
        {"web address", text("www.example.com"), page, {Step::webAddress, Step::markdown, Step::plainText}},
        {"web address in code is text", text("www.example.com"), code, {Step::plainText}},
        {"copied image", with(with(text("![](a.png)"), &O::media), &O::fileURLs), page,
         {Step::media, Step::attachments}},
        {"file from a file manager never becomes a link", with(text("https://example.com/a.png"), &O::fileURLs), page,
         {Step::attachments}},
        {"own Markdown beside a file URL", with(with(text("x"), &O::markdown), &O::fileURLs), page,
         {Step::markdown, Step::attachments}},
        {"picture data alone", with(O{}, &O::imageData), page, {Step::attachments}},
        {"text is preferred to picture data", with(text("caption"), &O::imageData), page, {Step::plainText}},
        {"read-only page", text("words"), readOnly, {Step::refuse}},
        {"rows selected", text("words"), rows, {Step::refuse}},
        {"table selected", with(text("x"), &O::media), table, {Step::refuse}},
        {"nothing offered", O{}, page, {Step::refuse}},
        {"spreadsheet rows become a table, not lines", with(text("a\tb\nc\td"), &O::spreadsheet), page,
         {Step::cells, Step::plainText}},
        {"spreadsheet rows in code are text", with(text("a\tb"), &O::spreadsheet), code, {Step::plainText}},
        {"spreadsheet rows with a file URL go to the adder", with(with(text("a\tb"), &O::spreadsheet), &O::fileURLs),
         page, {Step::attachments}},
    };
    for (const OrderCase &row : cases)
        EXPECT_EQ(PastePlan::steps(row.offer, row.state), row.expected) << row.name;
}

} // namespace
} // namespace Tarvel
