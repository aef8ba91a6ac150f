<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Tarvel</name>
    <message>
        <source>Tarvel didn’t save this page because its file lies outside the documentation folder. Your changes are still here — save a copy somewhere else.</source>
        <translation>Tarvel не сохранил эту страницу, потому что её файл лежит вне папки документации. Ваши изменения на месте — сохраните копию в другом месте.</translation>
    </message>
</context>
<context>
    <name>Tarvel::PageDocumentStore</name>
    <message>
        <source>This page is a link to a file outside the documentation folder, so Tarvel shows it read-only and never saves it.</source>
        <translation>Эта страница — ссылка на файл вне папки документации, поэтому Tarvel показывает её только для чтения и никогда не сохраняет.</translation>
    </message>
</context>
</TS>
