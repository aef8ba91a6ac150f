<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
    <context>
        <name>Tarvel::CompletionPopup</name>
        <message>
            <source>⇥ or ↵ Accept</source>
            <translation>⇥ или ↵ — вставить</translation>
        </message>
        <message>
            <source>Paths are relative to this page</source>
            <translation>Пути указаны относительно этой страницы</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::EditorMode</name>
        <message>
            <source>Visual</source>
            <comment>Editor mode</comment>
            <translation>Визуально</translation>
        </message>
        <message>
            <source>Preview</source>
            <comment>Editor mode</comment>
            <translation>Просмотр</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::FilterPagesField</name>
        <message>
            <source>Filter pages</source>
            <translation>Фильтр страниц</translation>
        </message>
        <message>
            <source>Clear the filter</source>
            <translation>Очистить фильтр</translation>
        </message>
        <message>
            <source>Filter Pages</source>
            <translation>Фильтр страниц</translation>
        </message>
        <message>
            <source>Indexing pages — %1 of %2; matches so far</source>
            <translation>Индексация страниц — %1 из %2; найденное пока неполно</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::FolderPanels</name>
        <message>
            <source>Open</source>
            <translation>Открыть</translation>
        </message>
        <message>
            <source>Choose a folder that contains Markdown documentation.</source>
            <translation>Выберите папку с документацией в формате Markdown.</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>Имя:</translation>
        </message>
        <message>
            <source>Create</source>
            <translation>Создать</translation>
        </message>
        <message>
            <source>Choose a name and location for the new documentation folder.</source>
            <translation>Выберите имя и место для новой папки документации.</translation>
        </message>
        <message>
            <source>Couldn’t Create Documentation</source>
            <translation>Не удалось создать документацию</translation>
        </message>
        <message>
            <source>Couldn’t create “%1”.</source>
            <translation>Не удалось создать «%1».</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::SourceEditorView</name>
        <message>
            <source>This file isn’t valid UTF-8 text. It opens in Markdown and is never changed unless you edit it.</source>
            <translation>Этот файл не является корректным текстом UTF-8. Он открыт как Markdown и не изменяется, пока вы его не отредактируете.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::SourceTextView</name>
        <message>
            <source>Markdown source</source>
            <translation>Исходный текст Markdown</translation>
        </message>
        <message>
            <source>Undo</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Redo</source>
            <translation>Повторить</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::WindowPresentation</name>
        <message>
            <source>Table</source>
            <translation>Таблица</translation>
        </message>
        <message>
            <source>Side-by-side preview is available in Markdown</source>
            <translation>Просмотр рядом доступен в режиме Markdown</translation>
        </message>
        <message>
            <source>Preview Side by Side (Ctrl+Alt+P)</source>
            <translation>Просмотр рядом (Ctrl+Alt+P)</translation>
        </message>
        <message>
            <source>Widen the window to preview side by side</source>
            <translation>Расширьте окно, чтобы смотреть рядом</translation>
        </message>
    </context>
</TS>
