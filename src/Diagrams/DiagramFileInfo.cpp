/*
 * Collects page names from a diagram's XML in one streaming pass, and builds the link that opens a
 * drawio document in the outside editor. read() runs a Reader over the text, and a second one over
 * the document embedded in an svg root's content attribute if there is one. A Reader only gathers
 * facts, and read() chooses among them by notation once parsing has ended. editorURL() stands
 * apart from this: it percent-encodes, deflates, Base64-encodes and percent-encodes again, in that
 * order.
 */
#include "Diagrams/DiagramFileInfo.h"

#include <QHash>
#include <QXmlStreamReader>

#include <zlib.h>

namespace Tarvel {

namespace {

// An absent attribute and an empty one give the same result, so name="" counts as no name.
std::optional<QString> nonEmpty(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    if (!attributes.hasAttribute(name))
        return std::nullopt;
    const QString value = attributes.value(name).toString();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Collects what one parse of a document shows; lives for exactly one parse.
struct Reader
{
    struct BPMNDiagram
    {
        std::optional<QString> name;
        std::optional<QString> plane;
    };

    std::optional<QString> root;
    std::optional<QString> svgContent;
    QList<std::optional<QString>> drawioPages;
    QList<BPMNDiagram> bpmnDiagrams;
    // Id to name for elements of any kind that carry both; a repeated id keeps the last name.
    // Plane references are looked up here only after the parse, so the order of elements in the
    // file does not matter.
    QHash<QString, QString> names;
    int depth = 0;

    void parse(const QString &text)
    {
        // Internal entities expand within QXmlStreamReader's expansion limit and
        // external ones are never fetched, so hostile documents end in an error.
        QXmlStreamReader xml(text);
        xml.setNamespaceProcessing(true);
        // atEnd() also turns true on an XML error, which is how malformed input keeps what was
        // gathered before it.
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                startElement(xml.name().toString(), xml.attributes());
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
            }
        }
    }

    void startElement(const QString &name, const QXmlStreamAttributes &attributes)
    {
        ++depth;
        if (!root) {
            root = name;
            if (name == u"svg")
                svgContent = nonEmpty(attributes, QLatin1String("content"));
        }
        // startElement() has already raised depth, so the root has depth 1 and only direct
        // children of mxfile count as pages.
        if (name == u"diagram" && depth == 2 && root == u"mxfile") {
            drawioPages.append(nonEmpty(attributes, QLatin1String("name")));
        } else if (name == u"BPMNDiagram") {
            bpmnDiagrams.append({nonEmpty(attributes, QLatin1String("name")), std::nullopt});
        } else if (name == u"BPMNPlane" && !bpmnDiagrams.isEmpty()) {
            // A plane belongs to the diagram opened last, which holds because elements arrive in
            // document order.
            const QLatin1String element("bpmnElement");
            bpmnDiagrams.last().plane = attributes.hasAttribute(element)
                                            ? std::optional<QString>(attributes.value(element).toString())
                                            : std::nullopt;
        }
        if (attributes.hasAttribute(QLatin1String("id"))) {
            if (auto elementName = nonEmpty(attributes, QLatin1String("name")))
                names.insert(attributes.value(QLatin1String("id")).toString(), *elementName);
        }
    }
};

QList<std::optional<QString>> pagesOrOneUnnamed(QList<std::optional<QString>> pages)
{
    if (pages.isEmpty())
        pages.append(std::nullopt);
    return pages;
}

std::optional<QByteArray> rawDeflate(const QByteArray &input)
{
    // Negative window bits ask zlib for a bare DEFLATE stream without header or checksum.
    // deflateBound() sizes the buffer so that a single Z_FINISH call can complete; any status but
    // Z_STREAM_END counts as failure.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray output(qsizetype(deflateBound(&stream, uLong(input.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    stream.avail_out = uInt(output.size());
    const int status = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return std::nullopt;
    output.truncate(written);
    return output;
}

} // namespace

DiagramFileInfo DiagramFileInfo::read(DiagramNotation notation, const QString &text)
{
    Reader reader;
    reader.parse(text);
    DiagramFileInfo info;
    if (notation == DiagramNotation::Case::bpmn) {
        for (const Reader::BPMNDiagram &diagram : reader.bpmnDiagrams) {
            // The diagram's own name wins, then the name of the element its plane points to. With
            // bpmnElement="P1" and an element of id "P1" named "Order", an unnamed diagram becomes
            // page "Order".
            if (diagram.name)
                info.pages.append(diagram.name);
            else if (diagram.plane && reader.names.contains(*diagram.plane))
                info.pages.append(reader.names.value(*diagram.plane));
            else
                info.pages.append(std::nullopt);
        }
        info.pages = pagesOrOneUnnamed(info.pages);
        return info;
    }
    // The embedded document replaces the picture's own elements as the source of pages. If its
    // root is not mxfile, the result is one unnamed page and no mxfile.
    if (reader.svgContent) {
        Reader content;
        content.parse(*reader.svgContent);
        info.pages = pagesOrOneUnnamed(content.drawioPages);
        if (content.root == u"mxfile")
            info.mxfile = *reader.svgContent;
        return info;
    }
    info.pages = pagesOrOneUnnamed(reader.drawioPages);
    if (reader.root == u"mxfile")
        info.mxfile = text;
    return info;
}

QString DiagramFileInfo::percentEncodedComponent(const QString &text)
{
    // QUrl leaves letters, digits and "-._~" alone; the rest of the nine are added.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

std::optional<QUrl> DiagramFileInfo::editorURL(const QString &mxfile, const QString &title, const QString &editorBase)
{
    const auto compressed = rawDeflate(percentEncodedComponent(mxfile).toUtf8());
    if (!compressed)
        return std::nullopt;
    const QString base64 = QString::fromLatin1(compressed->toBase64());
    // Base64 may contain "+", "/" and "=", which become %2B, %2F and %3D here.
    const QString address = editorBase + QStringLiteral("?title=") + percentEncodedComponent(title) + QStringLiteral("#R")
                            + percentEncodedComponent(base64);
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace Tarvel
