#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>
#include <ostream>

namespace Tarvel {

// A resolved link of a rendered page. Keeps any scheme as written; whether the page
// view may follow it is isFollowable().
struct RenderLink
{
    struct Target
    {
        enum class Tag { page, section, file, external, sameDocument, footnote, broken };
        Tag tag = Tag::broken;
        QString id;                    // page, section
        std::optional<QString> anchor; // page (optional), sameDocument (always)
        QUrl url;                      // file, external
        qint64 footnote = 0;           // footnote: its number

        static Target page(QString id, std::optional<QString> anchor = {}) { return {Tag::page, std::move(id), std::move(anchor), {}, 0}; }
        static Target section(QString id) { return {Tag::section, std::move(id), {}, {}, 0}; }
        static Target file(QUrl url) { return {Tag::file, {}, {}, std::move(url), 0}; }
        static Target external(QUrl url) { return {Tag::external, {}, {}, std::move(url), 0}; }
        static Target sameDocument(QString anchor) { return {Tag::sameDocument, {}, std::move(anchor), {}, 0}; }
        static Target footnoteNumber(qint64 number) { return {Tag::footnote, {}, {}, {}, number}; }
        static Target broken() { return {}; }

        friend bool operator==(const Target &, const Target &) = default;
    };

    QString destination;
    Target target;
    std::optional<QString> problem; // a sentence for the user

    // Internal targets (pages, sections, files of the folder, headings, footnotes)
    // and external addresses with the schemes http, https and mailto. Everything
    // else, broken links included, is shown but never followed.
    bool isFollowable() const;

    friend bool operator==(const RenderLink &, const RenderLink &) = default;
};

size_t qHash(const RenderLink::Target &target, size_t seed = 0);
size_t qHash(const RenderLink &link, size_t seed = 0);
void PrintTo(const RenderLink &link, std::ostream *out);

} // namespace Tarvel

// Texts, an address and optionals of texts, none pointing back at the link: lists
// of links grow by moving bytes, not by copying each link.
Q_DECLARE_TYPEINFO(Tarvel::RenderLink, Q_RELOCATABLE_TYPE);
