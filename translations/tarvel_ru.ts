<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>FileOps</name>
    <message>
        <source>%1 copy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Preview</name>
    <message>
        <source>Move Block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Footnote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paragraph</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heading %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strikethrough</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Link Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Section</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tip</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Important</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caution</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;Write here your footnote&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as not done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark as done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Letter case differs: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No heading “#</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>” on that page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Points outside this documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can’t find “</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image sizes (HTML) · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTML blocks · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comments · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other blocks · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything on this page can be edited in Visual. No HTML or unsupported blocks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some of this page can be edited only in Markdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press Return to start writing. Type / or use Insert to add a table, callout or image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page properties · </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTML block · </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Sync</name>
    <message>
        <source>Introduction</source>
        <extracomment>The part of a page above its first section</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <extracomment>A page&apos;s title line</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 table</source>
        <extracomment>A table under the heading</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>heading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>callout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>code block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>front matter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>paragraph</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>quote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>divider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1 “%2”</source>
        <extracomment>Added paragraph “…”</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1 blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed %1 “%2”</source>
        <extracomment>Removed paragraph “…”</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed %1 blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed %1</source>
        <extracomment>Changed table</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed %1 blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” → “%2”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed item %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added item %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed item %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1 items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed %1 items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed %1 items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed row %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added row %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed row %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1 rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed %1 rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed %1 rows</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tarvel</name>
    <message>
        <source>File</source>
        <comment>Menu bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <comment>Menu bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <comment>Menu bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert</source>
        <comment>Menu bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format</source>
        <comment>Menu bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Navigate</source>
        <comment>Menu bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window</source>
        <comment>Menu bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <comment>Menu bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sidebar Context Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available yet — page editing comes in a later version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available yet — printing, PDF export and zoom come with rendered pages in a later version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available yet — page fonts and width come with rendered pages in a later version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available yet — Tarvel Help comes in a later version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a documentation window first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a page first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available in Focus Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tip</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Important</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caution</source>
        <comment>Callout type</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Tarvel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Tarvel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Child Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Section…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Documentation…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Recent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↩ in the sidebar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move To…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn into Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn into Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Home Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Home Page…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unused Attachments…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export as PDF…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page Setup…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste and Match Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Link to Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy File Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find and Replace…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Selection for Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Visual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Markdown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview Side by Side</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Sidebar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Sidebar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Outline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Page Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Page Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Formatting Controls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Formatting Controls</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Customize Toolbar…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expand Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Table in New Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Focus Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Focus Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Full Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Full Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actual Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Callout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code Block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mermaid Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PlantUML Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Graphviz Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>D2 Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nomnoml Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pikchr Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Svgbob Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WaveDrom Timing Diagram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vega-Lite Chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vega Chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Formula</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Divider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Footnote</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heading %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paragraph</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Strikethrough</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bulleted List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numbered List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Task List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toggle Task</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Block Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Block Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Section Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Section Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Row Above</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Row Below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Column Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Column Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort A→Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy as Spreadsheet Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Column Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Column Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search Documentation…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Open…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter Pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reveal in Sidebar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to Section</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter Outline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starred</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Next Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Previous Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvel Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What’s New in Tarvel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in New Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⌘-click</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in New Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⌥-click</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Starred</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from Starred</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file no longer exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file couldn’t be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvel couldn’t keep a copy of the disk version in the Trash, so nothing was replaced.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠ Couldn’t Save — changes are kept in this window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠ Changed on Disk — autosave paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>● Unsaved Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated from Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠ Deleted on Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvel couldn’t save this page because the disk is full. Your changes are still here. Free up space, then try again — or save a copy somewhere else.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvel couldn’t save this page because it no longer has permission to write to it. Your changes are still here. Fix access in the file manager, then try again — or save a copy somewhere else.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvel couldn’t save this page because the file is locked. Your changes are still here. Unlock it in the file manager, then try again — or save a copy somewhere else.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvel couldn’t save this page. %1 Your changes are still here. Try again — or save a copy somewhere else.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edits documentation kept as a folder of Markdown pages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The documentation folder to open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System</source>
        <comment>Appearance</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light</source>
        <comment>Appearance</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dark</source>
        <comment>Appearance</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the Welcome window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reopen last documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>index.md, then README.md</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>README.md, then index.md</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System (%1)</source>
        <extracomment>The language meant is named in brackets.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tarvel::AppModel</name>
    <message>
        <source>The folder doesn’t exist. It may have been moved, renamed or deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is a file, not a folder. Choose the folder that holds your pages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You don’t have permission to read this folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder’s path has too many symbolic links.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk reported an error while the folder was read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder couldn’t be read (%1).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tarvel::PlaceholderWindow</name>
    <message>
        <source>Opening…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening the folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>“%1” is open: %n page(s).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>The page view is not built yet.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tarvel::WelcomeWindow</name>
    <message>
        <source>Welcome to Tarvel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a folder that contains Markdown documentation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any folder of Markdown pages — a Git repository works too</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Documentation…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a folder with a Home page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Or drop a folder on this window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show this window when Tarvel opens</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a folder that contains Markdown documentation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a name and location for the new documentation folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No recent documentation.
Folders you open appear here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can’t find this folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, can’t find this folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locate…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening “%1”…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading pages — %1 found so far. The window opens as soon as the page list is ready; search keeps indexing in the background.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvel can’t open “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You don’t have permission to read this folder. Choose it again, or ask its owner to let you read it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Folder Again…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnsavedPagesAlert</name>
    <message>
        <source>“%1” couldn’t be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n pages couldn’t be saved.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>If you quit, your recent changes will be lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you close the window, your recent changes will be lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save a Copy…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Without Saving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Without Saving</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnsavedPagesDialog</name>
    <message>
        <source>Save a Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy couldn’t be saved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Workspace</name>
    <message>
        <source>the disk is full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tarvel isn’t allowed to write there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the original file can’t be found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the original file can’t be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image can’t be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a page name can’t contain “/” or “..”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no free file name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no free folder name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file name is not valid UTF-8.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
