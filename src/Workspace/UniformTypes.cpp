/*
 * Maps file name extensions to uniform type identifiers and tells which identifiers are images.
 * Both lookups read one hash, built from a constant table on first use and unchanged afterwards:
 * one goes by key from extension to identifier, the other walks the values from identifier back to
 * the image flag.
 */
#include "Workspace/UniformTypes.h"

#include <QHash>

namespace Tarvel::UniformTypes {

namespace {

struct TypeInfo
{
    const char *identifier;
    bool isImage;
};

const QHash<QString, TypeInfo> &typesByExtension()
{
    // A function-local static is initialised once, even when several threads make the first call;
    // later calls only return the reference.
    static const QHash<QString, TypeInfo> table = [] {
        struct Row
        {
            const char *extension;
            TypeInfo info;
        };
        // Keys must be in lower case, because typeForExtension lowers its argument before the
        // lookup.
        static constexpr Row rows[] = {
            {"png", {png, true}},
            {"apng", {"public.apng", true}},
            {"jpg", {"public.jpeg", true}},
            {"jpeg", {"public.jpeg", true}},
            {"jpe", {"public.jpeg", true}},
            {"jfif", {"public.jpeg", true}},
            {"gif", {"com.compuserve.gif", true}},
            {"bmp", {"com.microsoft.bmp", true}},
            {"ico", {"com.microsoft.ico", true}},
            {"tif", {"public.tiff", true}},
            {"tiff", {"public.tiff", true}},
            {"webp", {"org.webmproject.webp", true}},
            {"heic", {"public.heic", true}},
            {"heif", {"public.heif", true}},
            {"avif", {"public.avif", true}},
            {"svg", {"public.svg-image", true}},
            {"icns", {"com.apple.icns", true}},
            {"psd", {"com.adobe.photoshop-image", true}},
            {"tga", {"com.truevision.tga-image", true}},
            {"jp2", {"public.jpeg-2000", true}},
            {"exr", {"com.ilm.openexr-image", true}},
        };
        QHash<QString, TypeInfo> result;
        for (const Row &row : rows)
            result.insert(QString::fromLatin1(row.extension), row.info);
        return result;
    }();
    return table;
}

} // namespace

std::optional<QString> typeForExtension(const QString &extension)
{
    // "PNG" becomes "png" and is found; ".png" with its dot matches no key and gives no type.
    const auto found = typesByExtension().constFind(extension.toLower());
    if (found == typesByExtension().cend())
        return std::nullopt;
    return QString::fromLatin1(found->identifier);
}

bool conformsToImage(const QString &type)
{
    // No row carries the general image type, so the loop below would miss it.
    if (type == QLatin1String(image))
        return true;
    for (const TypeInfo &info : typesByExtension()) {
        if (info.isImage && type == QLatin1String(info.identifier))
            return true;
    }
    return false;
}

} // namespace Tarvel::UniformTypes
