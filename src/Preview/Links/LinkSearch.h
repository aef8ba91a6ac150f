#pragma once

#include "Preview/Links/LinkTargets.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace Tarvel {

// The search of the link editor over one page's LinkTargets, and the test that reads
// typed text as a web address. Pure functions of their arguments, safe on any thread;
// nothing is kept from one search to the next.
class LinkSearch
{
public:
    LinkSearch() = delete;

    // The typed text read as a web address.
    struct Web
    {
        QString address; // the destination to write
        QString host;    // as written, percent-encoding unchanged; the recipient for mailto:
        friend bool operator==(const Web &, const Web &) = default;
    };

    // One of three shapes: only recent (empty query), only web (a web address), or
    // the matching pages, headings and files, best first.
    struct Results
    {
        QList<LinkTargets::Page> pages;
        QList<LinkTargets::Heading> headings;
        QList<LinkTargets::File> files;
        QList<LinkTargets::Page> recent;
        std::optional<Web> web;

        bool isEmpty() const;
        friend bool operator==(const Results &, const Results &) = default;
    };

    // The groups of results in the order the link editor shows them.
    enum class Section { recentPages, pages, headings, files };
    static QString sectionTitle(Section section);
    // The sections that have entries, in display order.
    static QList<Section> sections(const Results &results);

    static constexpr int recentLimit = 5;
    static constexpr int editorLimit = 8;

    // Folds the searched fields of targets once, so that each search only compares.
    static void prepare(LinkTargets &targets);

    // limit caps each of pages, headings and files; recent is capped at recentLimit.
    static Results search(const QString &query, const LinkTargets &targets, int limit = editorLimit);

    // Text already trimmed at both ends: http(s) with a dotted host or the loopback
    // name, mailto:, or "www." which gains "https://". Nothing else.
    static std::optional<Web> webAddress(const QString &text);

    // Maximal runs of letters and numbers, as slices of text.
    static QList<QStringView> words(QStringView text);

    Q_DECLARE_TR_FUNCTIONS(LinkSearch)
};

} // namespace Tarvel
