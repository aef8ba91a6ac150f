<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Tarvel::ImageAttachmentView</name>
    <message>
        <source>Image not found</source>
        <translation>Изображение не найдено</translation>
    </message>
    <message>
        <source>Image not found: %1</source>
        <translation>Изображение не найдено: %1</translation>
    </message>
</context>
<context>
    <name>Tarvel::LabelledAttachmentView</name>
    <message>
        <source>Code</source>
        <translation>Код</translation>
    </message>
    <message>
        <source>Table: %1 × %2</source>
        <translation>Таблица: %1 × %2</translation>
    </message>
    <message>
        <source>Front matter</source>
        <translation>Метаданные страницы</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Комментарий</translation>
    </message>
    <message>
        <source>Diagram</source>
        <translation>Диаграмма</translation>
    </message>
</context>
<context>
    <name>Tarvel::PageTextView</name>
    <message>
        <source>Cut</source>
        <translation>Вырезать</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Вставить</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Выделить всё</translation>
    </message>
</context>
</TS>
