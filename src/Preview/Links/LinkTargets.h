#pragma once

#include "SourceEditor/PathCompletion.h"

#include <QList>
#include <memory>
#include <QString>
#include <QStringList>

namespace Tarvel {

struct LinkSearchIndex;

// What a link on one page can point to: the other pages, the headings of every page,
// the attachment files and the recently visited pages, each destination written
// relative to the page's file. A plain value, safe to pass between threads.
struct LinkTargets
{
    struct Page
    {
        QString id;
        QString title;
        QString location; // titles of the sections holding the page, joined by " › "
        QString destination;

        // location + " › " + title, or the title alone at the top level.
        QString breadcrumb() const;

        friend bool operator==(const Page &, const Page &) = default;
    };

    struct Heading
    {
        QString pageID;
        QString pageTitle;
        QString text;
        QString slug;
        QString destination;
        int ordinal = 1; // among the page's offered headings with this text
        int count = 1;

        QString id() const; // pageID + "#" + slug
        // "in <page>", or "in <page> · 2nd of 3" for a text that repeats on its page,
        // in the interface's language.
        QString subtitle() const;

        friend bool operator==(const Heading &, const Heading &) = default;
    };

    struct File
    {
        QString id; // path from the folder root
        QString name;
        QString destination;
        friend bool operator==(const File &, const File &) = default;
    };

    QList<Page> pages;       // every page file but the current page's, by path
    QList<Heading> headings; // below level 1, the current page's included
    QList<File> files;
    QStringList recent; // page ids, newest first, once each, the current page left out

    // The searched fields folded once for LinkSearch::search, made by LinkSearch::prepare
    // when the lists are complete. Not part of the value: lists changed afterwards no
    // longer share their data with it and are searched without it.
    std::shared_ptr<const LinkSearchIndex> searchIndex;

    // The candidates the source editor offers while a destination is typed: pages,
    // then headings, then files.
    PathCompletion completion() const;

    friend bool operator==(const LinkTargets &a, const LinkTargets &b)
    {
        return a.pages == b.pages && a.headings == b.headings && a.files == b.files && a.recent == b.recent;
    }
};

} // namespace Tarvel
