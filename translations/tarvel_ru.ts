<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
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
<context>
    <name>Tarvel::SidebarRows</name>
    <message>
        <source>Home</source>
        <translation>Главная</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Страницы</translation>
    </message>
    <message>
        <source>Starred</source>
        <translation>Избранное</translation>
    </message>
</context>
<context>
    <name>Tarvel::SidebarModel</name>
    <message>
        <source>Changed on disk while you were editing</source>
        <translation>Изменено на диске, пока вы редактировали</translation>
    </message>
    <message>
        <source>Can’t be read</source>
        <translation>Не удаётся прочитать</translation>
    </message>
    <message>
        <source>%1, changed on disk</source>
        <translation>%1, изменено на диске</translation>
    </message>
    <message>
        <source>%1, can’t be read</source>
        <translation>%1, не удаётся прочитать</translation>
    </message>
    <message>
        <source>%1, matches in a heading</source>
        <translation>%1, совпадение в заголовке</translation>
    </message>
    <message>
        <source>%1, matches in text</source>
        <translation>%1, совпадение в тексте</translation>
    </message>
    <message>
        <source>heading</source>
        <comment>Filter Pages: the match is in a heading</comment>
        <translation>в заголовке</translation>
    </message>
    <message>
        <source>in text</source>
        <comment>Filter Pages: the match is in the page's text</comment>
        <translation>в тексте</translation>
    </message>
</context>
<context>
    <name>Tarvel::SidebarView</name>
    <message>
        <source>Pages</source>
        <translation>Страницы</translation>
    </message>
    <message>
        <source>New Page</source>
        <translation>Новая страница</translation>
    </message>
    <message>
        <source>Page actions</source>
        <translation>Действия со страницей</translation>
    </message>
</context>
<context>
    <name>Tarvel::SidebarRowMenu</name>
    <message>
        <source>New Page in “%1”</source>
        <translation>Новая страница в «%1»</translation>
    </message>
    <message>
        <source>New Section in “%1”…</source>
        <translation>Новый раздел в «%1»…</translation>
    </message>
    <message>
        <source>“%1” can't have child pages; use New Page</source>
        <translation>У «%1» не может быть вложенных страниц; используйте «Новая страница»</translation>
    </message>
    <message>
        <source>Only pages can be renamed; this section has no page</source>
        <translation>Переименовать можно только страницу; у этого раздела нет страницы</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Дублировать</translation>
    </message>
    <message>
        <source>Home can't be duplicated</source>
        <translation>Главную страницу нельзя дублировать</translation>
    </message>
    <message>
        <source>Only pages can be linked to; this section has no page</source>
        <translation>Ссылаться можно только на страницу; у этого раздела нет страницы</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Показать в файловом менеджере</translation>
    </message>
    <message>
        <source>Home can't be moved to the Trash</source>
        <translation>Главную страницу нельзя переместить в корзину</translation>
    </message>
    <message>
        <source>New Page in %1</source>
        <translation>Новая страница в %1</translation>
    </message>
</context>
</TS>
