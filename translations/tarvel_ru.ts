<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
    <context>
        <name>AttachmentPrompts</name>
        <message>
            <source>%1 already exists in this page’s attachments</source>
            <translation>%1 уже есть среди вложений этой страницы</translation>
        </message>
        <message>
            <source>No page uses the existing file.</source>
            <translation>Существующий файл не используется ни на одной странице.</translation>
        </message>
        <message numerus="yes">
            <source>The existing file is used by %n page.</source>
            <translation>
                <numerusform>Существующий файл используется на %n странице.</numerusform>
                <numerusform>Существующий файл используется на %n страницах.</numerusform>
                <numerusform>Существующий файл используется на %n страницах.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>The existing file is used by %n pages.</source>
            <translation>
                <numerusform>Существующий файл используется на %n странице.</numerusform>
                <numerusform>Существующий файл используется на %n страницах.</numerusform>
                <numerusform>Существующий файл используется на %n страницах.</numerusform>
            </translation>
        </message>
        <message>
            <source>Keep Both (%1)</source>
            <translation>Оставить оба (%1)</translation>
        </message>
        <message>
            <source>Use Existing File</source>
            <translation>Использовать существующий файл</translation>
        </message>
        <message>
            <source>Replace…</source>
            <translation>Заменить…</translation>
        </message>
        <message>
            <source>Replace “%1”?</source>
            <translation>Заменить «%1»?</translation>
        </message>
        <message>
            <source>No page uses it now.</source>
            <translation>Сейчас его не использует ни одна страница.</translation>
        </message>
        <message numerus="yes">
            <source>%n page uses it and will show the new file.</source>
            <translation>
                <numerusform>%n страница использует его и покажет новый файл.</numerusform>
                <numerusform>%n страницы используют его и покажут новый файл.</numerusform>
                <numerusform>%n страниц используют его и покажут новый файл.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n pages use it and will show the new file.</source>
            <translation>
                <numerusform>%n страница использует его и покажет новый файл.</numerusform>
                <numerusform>%n страницы используют его и покажут новый файл.</numerusform>
                <numerusform>%n страниц используют его и покажут новый файл.</numerusform>
            </translation>
        </message>
        <message>
            <source>The old file is moved to the Trash.</source>
            <translation>Старый файл перемещается в корзину.</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Заменить</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отмена</translation>
        </message>
    </context>
    <context>
        <name>FileOps</name>
        <message>
            <source>%1 copy</source>
            <translation>%1 копия</translation>
        </message>
        <message>
            <source>it changed on disk meanwhile</source>
            <translation>тем временем файл изменился на диске</translation>
        </message>
        <message>
            <source>it lies outside the documentation folder</source>
            <translation>он находится вне папки документации</translation>
        </message>
        <message>
            <source>it can’t be found</source>
            <translation>его не удаётся найти</translation>
        </message>
        <message>
            <source>it is read-only on disk</source>
            <translation>на диске он доступен только для чтения</translation>
        </message>
        <message>
            <source>a file with that name exists</source>
            <translation>файл с таким именем уже есть</translation>
        </message>
        <message>
            <source>the disk is full</source>
            <translation>диск заполнен</translation>
        </message>
        <message>
            <source>Rename “%1”</source>
            <translation>Переименование «%1»</translation>
        </message>
        <message>
            <source>Move “%1”</source>
            <translation>Перемещение «%1»</translation>
        </message>
        <message>
            <source>Duplicate “%1”</source>
            <translation>Дублирование «%1»</translation>
        </message>
        <message>
            <source>Add Child Page “%1”</source>
            <translation>Добавление вложенной страницы «%1»</translation>
        </message>
    </context>
    <context>
        <name>LinkSearch</name>
        <message>
            <source>Recent Pages</source>
            <translation>Недавние страницы</translation>
        </message>
        <message>
            <source>Pages</source>
            <translation>Страницы</translation>
        </message>
        <message>
            <source>Headings</source>
            <translation>Заголовки</translation>
        </message>
        <message>
            <source>Files</source>
            <translation>Файлы</translation>
        </message>
        <message>
            <source>in %1</source>
            <translation>на странице «%1»</translation>
        </message>
        <message>
            <source>in %1 · %2 of %3</source>
            <translation>на странице «%1» · %2 из %3</translation>
        </message>
        <message>
            <source>%1th</source>
            <comment>ordinal number</comment>
            <translation>%1-й</translation>
        </message>
        <message>
            <source>%1st</source>
            <comment>ordinal number</comment>
            <translation>%1-й</translation>
        </message>
        <message>
            <source>%1nd</source>
            <comment>ordinal number</comment>
            <translation>%1-й</translation>
        </message>
        <message>
            <source>%1rd</source>
            <comment>ordinal number</comment>
            <translation>%1-й</translation>
        </message>
    </context>
    <context>
        <name>Preview</name>
        <message>
            <source>Move Block</source>
            <translation>Перемещение блока</translation>
        </message>
        <message>
            <source>Insert Footnote</source>
            <translation>Вставка сноски</translation>
        </message>
        <message>
            <source>Paragraph</source>
            <translation>Абзац</translation>
        </message>
        <message>
            <source>Heading %1</source>
            <translation>Заголовок %1</translation>
        </message>
        <message>
            <source>Bold</source>
            <translation>Полужирный</translation>
        </message>
        <message>
            <source>Italic</source>
            <translation>Курсив</translation>
        </message>
        <message>
            <source>Strikethrough</source>
            <translation>Зачёркнутый</translation>
        </message>
        <message>
            <source>Code</source>
            <translation>Код</translation>
        </message>
        <message>
            <source>Add Link</source>
            <translation>Добавление ссылки</translation>
        </message>
        <message>
            <source>Change Link</source>
            <translation>Изменение ссылки</translation>
        </message>
        <message>
            <source>Edit Link Text</source>
            <translation>Правка текста ссылки</translation>
        </message>
        <message>
            <source>Remove Link</source>
            <translation>Удаление ссылки</translation>
        </message>
        <message>
            <source>Move Section</source>
            <translation>Перемещение раздела</translation>
        </message>
        <message>
            <source>Note</source>
            <comment>Callout type</comment>
            <translation>Примечание</translation>
        </message>
        <message>
            <source>Tip</source>
            <comment>Callout type</comment>
            <translation>Совет</translation>
        </message>
        <message>
            <source>Important</source>
            <comment>Callout type</comment>
            <translation>Важно</translation>
        </message>
        <message>
            <source>Warning</source>
            <comment>Callout type</comment>
            <translation>Предупреждение</translation>
        </message>
        <message>
            <source>Caution</source>
            <comment>Callout type</comment>
            <translation>Осторожно</translation>
        </message>
        <message>
            <source>&lt;Write here your footnote&gt;</source>
            <translation>&lt;Напишите здесь текст сноски&gt;</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Готово</translation>
        </message>
        <message>
            <source>Not done</source>
            <translation>Не выполнено</translation>
        </message>
        <message>
            <source>Mark as not done</source>
            <translation>Отметить как невыполненное</translation>
        </message>
        <message>
            <source>Mark as done</source>
            <translation>Отметить как выполненное</translation>
        </message>
        <message>
            <source>Letter case differs: </source>
            <translation>Регистр букв отличается: </translation>
        </message>
        <message>
            <source>No heading “#</source>
            <translation>Нет заголовка «#</translation>
        </message>
        <message>
            <source>” on that page</source>
            <translation>» на той странице</translation>
        </message>
        <message>
            <source>Points outside this documentation</source>
            <translation>Ведёт за пределы этой документации</translation>
        </message>
        <message>
            <source>Can’t find “</source>
            <translation>Не удаётся найти “</translation>
        </message>
        <message>
            <source>Image sizes (HTML) · %1</source>
            <translation>Размеры изображений (HTML) · %1</translation>
        </message>
        <message>
            <source>HTML blocks · %1</source>
            <translation>Блоки HTML · %1</translation>
        </message>
        <message>
            <source>Comments · %1</source>
            <translation>Комментарии · %1</translation>
        </message>
        <message>
            <source>Page properties</source>
            <translation>Свойства страницы</translation>
        </message>
        <message>
            <source>Other blocks · %1</source>
            <translation>Другие блоки · %1</translation>
        </message>
        <message>
            <source>Everything on this page can be edited in Visual. No HTML or unsupported blocks.</source>
            <translation>Всю эту страницу можно править в визуальном режиме. HTML и неподдерживаемых блоков нет.</translation>
        </message>
        <message>
            <source>Some of this page can be edited only in Markdown</source>
            <translation>Часть этой страницы можно править только в Markdown</translation>
        </message>
        <message>
            <source>Press Return to start writing. Type / or use Insert to add a table, callout or image.</source>
            <translation>Нажмите Return, чтобы начать писать. Введите / или воспользуйтесь меню «Вставка», чтобы добавить таблицу, выноску или изображение.</translation>
        </message>
        <message>
            <source>Add a title</source>
            <translation>Добавьте заголовок</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Без названия</translation>
        </message>
        <message>
            <source>Page properties · </source>
            <translation>Свойства страницы · </translation>
        </message>
        <message>
            <source> fields</source>
            <translation> полей</translation>
        </message>
        <message>
            <source>HTML block · </source>
            <translation>Блок HTML · </translation>
        </message>
        <message>
            <source> lines</source>
            <translation> строк</translation>
        </message>
        <message numerus="yes">
            <source>Page properties · %n field</source>
            <translation>
                <numerusform>Свойства страницы · %n поле</numerusform>
                <numerusform>Свойства страницы · %n поля</numerusform>
                <numerusform>Свойства страницы · %n полей</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Page properties · %n fields</source>
            <translation>
                <numerusform>Свойства страницы · %n поле</numerusform>
                <numerusform>Свойства страницы · %n поля</numerusform>
                <numerusform>Свойства страницы · %n полей</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>HTML block · %n line</source>
            <translation>
                <numerusform>Блок HTML · %n строка</numerusform>
                <numerusform>Блок HTML · %n строки</numerusform>
                <numerusform>Блок HTML · %n строк</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>HTML block · %n lines</source>
            <translation>
                <numerusform>Блок HTML · %n строка</numerusform>
                <numerusform>Блок HTML · %n строки</numerusform>
                <numerusform>Блок HTML · %n строк</numerusform>
            </translation>
        </message>
        <message>
            <source>Comment</source>
            <translation>Комментарий</translation>
        </message>
        <message>
            <source>Paste</source>
            <translation>Вставка</translation>
        </message>
        <message>
            <source>Clear Contents</source>
            <translation>Очистка содержимого</translation>
        </message>
        <message>
            <source>Sort A→Z</source>
            <translation>Сортировка А→Я</translation>
        </message>
        <message>
            <source>Insert Row Below</source>
            <translation>Вставка строки ниже</translation>
        </message>
        <message>
            <source>Insert Row Above</source>
            <translation>Вставка строки выше</translation>
        </message>
        <message>
            <source>Duplicate Row</source>
            <translation>Дублирование строки</translation>
        </message>
        <message>
            <source>Delete Row</source>
            <translation>Удаление строки</translation>
        </message>
        <message>
            <source>Move Row</source>
            <translation>Перемещение строки</translation>
        </message>
        <message>
            <source>Column %1</source>
            <comment>The header of a new table column</comment>
            <translation>Столбец %1</translation>
        </message>
        <message>
            <source>Insert Column Right</source>
            <translation>Вставка столбца справа</translation>
        </message>
        <message>
            <source>Insert Column Left</source>
            <translation>Вставка столбца слева</translation>
        </message>
        <message>
            <source>Delete Column</source>
            <translation>Удаление столбца</translation>
        </message>
        <message>
            <source>Move Column</source>
            <translation>Перемещение столбца</translation>
        </message>
        <message>
            <source>Align Column</source>
            <translation>Выравнивание столбца</translation>
        </message>
        <message>
            <source>Align Left</source>
            <translation>Выравнивание по левому краю</translation>
        </message>
        <message>
            <source>Align Center</source>
            <translation>Выравнивание по центру</translation>
        </message>
        <message>
            <source>Align Right</source>
            <translation>Выравнивание по правому краю</translation>
        </message>
        <message>
            <source>Delete Table</source>
            <translation>Удаление таблицы</translation>
        </message>
        <message>
            <source>Insert Table</source>
            <translation>Вставка таблицы</translation>
        </message>
        <message>
            <source>Can’t read %1.</source>
            <translation>Не удаётся прочитать %1.</translation>
        </message>
        <message>
            <source>Can’t draw this %1 diagram.</source>
            <translation>Не удаётся нарисовать эту диаграмму %1.</translation>
        </message>
        <message>
            <source>Formula</source>
            <translation>Формула</translation>
        </message>
        <message>
            <source>%1 diagram</source>
            <translation>Диаграмма %1</translation>
        </message>
        <message>
            <source>Can’t draw this formula: %1</source>
            <translation>Не удаётся нарисовать эту формулу: %1</translation>
        </message>
        <message>
            <source>Can’t draw this %1 diagram: %2</source>
            <translation>Не удаётся нарисовать эту диаграмму %1: %2</translation>
        </message>
        <message>
            <source>This diagram is too large to draw.</source>
            <translation>Эта диаграмма слишком велика, чтобы её нарисовать.</translation>
        </message>
        <message>
            <source>This diagram took too long to draw.</source>
            <translation>Эта диаграмма рисовалась слишком долго.</translation>
        </message>
    </context>
    <context>
        <name>SaveCopy</name>
        <message>
            <source>The copy couldn’t be saved.</source>
            <translation>Не удалось сохранить копию.</translation>
        </message>
        <message>
            <source>“%1” already exists. Do you want to replace it?</source>
            <translation>«%1» уже существует. Заменить?</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Заменить</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отмена</translation>
        </message>
    </context>
    <context>
        <name>Sync</name>
        <message>
            <source>Introduction</source>
            <extracomment>The part of a page above its first section</extracomment>
            <translation>Введение</translation>
        </message>
        <message>
            <source>Title</source>
            <extracomment>A page's title line</extracomment>
            <translation>Заголовок</translation>
        </message>
        <message>
            <source>Page</source>
            <translation>Страница</translation>
        </message>
        <message>
            <source>%1 table</source>
            <extracomment>A table under the heading</extracomment>
            <translation>Таблица в «%1»</translation>
        </message>
        <message>
            <source>text</source>
            <translation>текст</translation>
        </message>
        <message>
            <source>heading</source>
            <translation>заголовок</translation>
        </message>
        <message>
            <source>list</source>
            <translation>список</translation>
        </message>
        <message>
            <source>callout</source>
            <translation>выноска</translation>
        </message>
        <message>
            <source>code block</source>
            <translation>блок кода</translation>
        </message>
        <message>
            <source>front matter</source>
            <translation>метаданные</translation>
        </message>
        <message>
            <source>paragraph</source>
            <translation>абзац</translation>
        </message>
        <message>
            <source>quote</source>
            <translation>цитата</translation>
        </message>
        <message>
            <source>table</source>
            <translation>таблица</translation>
        </message>
        <message>
            <source>divider</source>
            <translation>разделитель</translation>
        </message>
        <message>
            <source>Added %1 “%2”</source>
            <extracomment>Added paragraph “…”</extracomment>
            <translation>Добавлено: %1 «%2»</translation>
        </message>
        <message>
            <source>Added %1 blocks</source>
            <translation>Добавлено блоков: %1</translation>
        </message>
        <message>
            <source>Removed %1 “%2”</source>
            <extracomment>Removed paragraph “…”</extracomment>
            <translation>Удалено: %1 «%2»</translation>
        </message>
        <message>
            <source>Removed %1 blocks</source>
            <translation>Удалено блоков: %1</translation>
        </message>
        <message>
            <source>Changed %1</source>
            <extracomment>Changed table</extracomment>
            <translation>Изменено: %1</translation>
        </message>
        <message>
            <source>Changed %1 blocks</source>
            <translation>Изменено блоков: %1</translation>
        </message>
        <message>
            <source>Added “%1”</source>
            <translation>Добавлено «%1»</translation>
        </message>
        <message>
            <source>Removed “%1”</source>
            <translation>Удалено «%1»</translation>
        </message>
        <message>
            <source>“%1” → “%2”</source>
            <translation>«%1» → «%2»</translation>
        </message>
        <message>
            <source>Changed item %1</source>
            <translation>Изменён пункт %1</translation>
        </message>
        <message>
            <source>Added item %1</source>
            <translation>Добавлен пункт %1</translation>
        </message>
        <message>
            <source>Removed item %1</source>
            <translation>Удалён пункт %1</translation>
        </message>
        <message>
            <source>Added %1 items</source>
            <translation>Добавлено пунктов: %1</translation>
        </message>
        <message>
            <source>Removed %1 items</source>
            <translation>Удалено пунктов: %1</translation>
        </message>
        <message>
            <source>Changed %1 items</source>
            <translation>Изменено пунктов: %1</translation>
        </message>
        <message>
            <source>Changed row %1</source>
            <translation>Изменена строка %1</translation>
        </message>
        <message>
            <source>Added row %1</source>
            <translation>Добавлена строка %1</translation>
        </message>
        <message>
            <source>Removed row %1</source>
            <translation>Удалена строка %1</translation>
        </message>
        <message>
            <source>Added %1 rows</source>
            <translation>Добавлено строк: %1</translation>
        </message>
        <message>
            <source>Removed %1 rows</source>
            <translation>Удалено строк: %1</translation>
        </message>
        <message>
            <source>Changed %1 rows</source>
            <translation>Изменено строк: %1</translation>
        </message>
    </context>
    <context>
        <name>Tarvel</name>
        <message>
            <source>Typing</source>
            <translation>Ввод текста</translation>
        </message>
        <message>
            <source>File</source>
            <comment>Menu bar</comment>
            <translation>Файл</translation>
        </message>
        <message>
            <source>Edit</source>
            <comment>Menu bar</comment>
            <translation>Правка</translation>
        </message>
        <message>
            <source>View</source>
            <comment>Menu bar</comment>
            <translation>Вид</translation>
        </message>
        <message>
            <source>Insert</source>
            <comment>Menu bar</comment>
            <translation>Вставка</translation>
        </message>
        <message>
            <source>Format</source>
            <comment>Menu bar</comment>
            <translation>Формат</translation>
        </message>
        <message>
            <source>Navigate</source>
            <comment>Menu bar</comment>
            <translation>Переход</translation>
        </message>
        <message>
            <source>Window</source>
            <comment>Menu bar</comment>
            <translation>Окно</translation>
        </message>
        <message>
            <source>Help</source>
            <comment>Menu bar</comment>
            <translation>Справка</translation>
        </message>
        <message>
            <source>Sidebar Context Menu</source>
            <translation>Контекстное меню боковой панели</translation>
        </message>
        <message>
            <source>Not available yet — page editing comes in a later version.</source>
            <translation>Пока недоступно — правка страниц появится в одной из следующих версий.</translation>
        </message>
        <message>
            <source>Not available yet — printing, PDF export and zoom come with rendered pages in a later version.</source>
            <translation>Пока недоступно — печать, экспорт в PDF и масштаб появятся вместе с отображением страниц в одной из следующих версий.</translation>
        </message>
        <message>
            <source>Not available yet — page fonts and width come with rendered pages in a later version.</source>
            <translation>Пока недоступно — шрифты и ширина страниц появятся вместе с отображением страниц в одной из следующих версий.</translation>
        </message>
        <message>
            <source>Not available yet — Tarvel Help comes in a later version.</source>
            <translation>Пока недоступно — справка Tarvel появится в одной из следующих версий.</translation>
        </message>
        <message>
            <source>Open a documentation window first</source>
            <translation>Сначала откройте окно документации</translation>
        </message>
        <message>
            <source>Open a page first</source>
            <translation>Сначала откройте страницу</translation>
        </message>
        <message>
            <source>Not available in Focus Mode</source>
            <translation>Недоступно в режиме фокусировки</translation>
        </message>
        <message>
            <source>Note</source>
            <comment>Callout type</comment>
            <translation>Примечание</translation>
        </message>
        <message>
            <source>Tip</source>
            <comment>Callout type</comment>
            <translation>Совет</translation>
        </message>
        <message>
            <source>Important</source>
            <comment>Callout type</comment>
            <translation>Важно</translation>
        </message>
        <message>
            <source>Warning</source>
            <comment>Callout type</comment>
            <translation>Предупреждение</translation>
        </message>
        <message>
            <source>Caution</source>
            <comment>Callout type</comment>
            <translation>Осторожно</translation>
        </message>
        <message>
            <source>Settings…</source>
            <translation>Настройки…</translation>
        </message>
        <message>
            <source>Hide Tarvel</source>
            <translation>Скрыть Tarvel</translation>
        </message>
        <message>
            <source>Quit Tarvel</source>
            <translation>Завершить Tarvel</translation>
        </message>
        <message>
            <source>New Page</source>
            <translation>Новая страница</translation>
        </message>
        <message>
            <source>New Child Page</source>
            <translation>Новая вложенная страница</translation>
        </message>
        <message>
            <source>New Section…</source>
            <translation>Новый раздел…</translation>
        </message>
        <message>
            <source>New Documentation…</source>
            <translation>Новая документация…</translation>
        </message>
        <message>
            <source>New Window</source>
            <translation>Новое окно</translation>
        </message>
        <message>
            <source>New Tab</source>
            <translation>Новая вкладка</translation>
        </message>
        <message>
            <source>Open Folder…</source>
            <translation>Открыть папку…</translation>
        </message>
        <message>
            <source>Open Recent</source>
            <translation>Открыть недавние</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Закрыть</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Сохранить</translation>
        </message>
        <message>
            <source>Rename…</source>
            <translation>Переименовать…</translation>
        </message>
        <message>
            <source>↩ in the sidebar</source>
            <translation>↩ на боковой панели</translation>
        </message>
        <message>
            <source>Move To…</source>
            <translation>Переместить в…</translation>
        </message>
        <message>
            <source>Duplicate Page</source>
            <translation>Дублировать страницу</translation>
        </message>
        <message>
            <source>Turn into Page</source>
            <translation>Превратить в страницу</translation>
        </message>
        <message>
            <source>Turn into Folder…</source>
            <translation>Превратить в папку…</translation>
        </message>
        <message>
            <source>Add Home Page</source>
            <translation>Добавить главную страницу</translation>
        </message>
        <message>
            <source>Remove Home Page…</source>
            <translation>Удалить главную страницу…</translation>
        </message>
        <message>
            <source>Move to Trash</source>
            <translation>Переместить в корзину</translation>
        </message>
        <message>
            <source>Show in Finder</source>
            <translation>Показать в файловом менеджере</translation>
        </message>
        <message>
            <source>Unused Attachments…</source>
            <translation>Неиспользуемые вложения…</translation>
        </message>
        <message>
            <source>Export as PDF…</source>
            <translation>Экспортировать в PDF…</translation>
        </message>
        <message>
            <source>Page Setup…</source>
            <translation>Параметры страницы…</translation>
        </message>
        <message>
            <source>Print…</source>
            <translation>Напечатать…</translation>
        </message>
        <message>
            <source>Undo</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Redo</source>
            <translation>Повторить</translation>
        </message>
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
            <source>Paste and Match Style</source>
            <translation>Вставить и согласовать стиль</translation>
        </message>
        <message>
            <source>Select All</source>
            <translation>Выбрать всё</translation>
        </message>
        <message>
            <source>Copy Link to Page</source>
            <translation>Копировать ссылку на страницу</translation>
        </message>
        <message>
            <source>Copy File Path</source>
            <translation>Копировать путь к файлу</translation>
        </message>
        <message>
            <source>Find…</source>
            <translation>Найти…</translation>
        </message>
        <message>
            <source>Find and Replace…</source>
            <translation>Найти и заменить…</translation>
        </message>
        <message>
            <source>Find Next</source>
            <translation>Найти далее</translation>
        </message>
        <message>
            <source>Find Previous</source>
            <translation>Найти ранее</translation>
        </message>
        <message>
            <source>Use Selection for Find</source>
            <translation>Искать выделенное</translation>
        </message>
        <message>
            <source>Visual</source>
            <translation>Визуально</translation>
        </message>
        <message>
            <source>Markdown</source>
            <translation>Markdown</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>Просмотр</translation>
        </message>
        <message>
            <source>Preview Side by Side</source>
            <translation>Просмотр рядом</translation>
        </message>
        <message>
            <source>Show Sidebar</source>
            <translation>Показать боковую панель</translation>
        </message>
        <message>
            <source>Hide Sidebar</source>
            <translation>Скрыть боковую панель</translation>
        </message>
        <message>
            <source>Show Outline</source>
            <translation>Показать структуру</translation>
        </message>
        <message>
            <source>Show Page Info</source>
            <translation>Показать сведения о странице</translation>
        </message>
        <message>
            <source>Hide Page Info</source>
            <translation>Скрыть сведения о странице</translation>
        </message>
        <message>
            <source>Hide Formatting Controls</source>
            <translation>Скрыть элементы форматирования</translation>
        </message>
        <message>
            <source>Show Formatting Controls</source>
            <translation>Показать элементы форматирования</translation>
        </message>
        <message>
            <source>Hide Toolbar</source>
            <translation>Скрыть панель инструментов</translation>
        </message>
        <message>
            <source>Show Toolbar</source>
            <translation>Показать панель инструментов</translation>
        </message>
        <message>
            <source>Customize Toolbar…</source>
            <translation>Настроить панель инструментов…</translation>
        </message>
        <message>
            <source>Expand Table</source>
            <translation>Развернуть таблицу</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Готово</translation>
        </message>
        <message>
            <source>Open Table in New Window</source>
            <translation>Открыть таблицу в новом окне</translation>
        </message>
        <message>
            <source>Read Only</source>
            <translation>Только чтение</translation>
        </message>
        <message>
            <source>Enter Focus Mode</source>
            <translation>Включить режим фокусировки</translation>
        </message>
        <message>
            <source>Exit Focus Mode</source>
            <translation>Выключить режим фокусировки</translation>
        </message>
        <message>
            <source>Enter Full Screen</source>
            <translation>Во весь экран</translation>
        </message>
        <message>
            <source>Exit Full Screen</source>
            <translation>Выйти из полноэкранного режима</translation>
        </message>
        <message>
            <source>Actual Size</source>
            <translation>Реальный размер</translation>
        </message>
        <message>
            <source>Zoom In</source>
            <translation>Увеличить</translation>
        </message>
        <message>
            <source>Zoom Out</source>
            <translation>Уменьшить</translation>
        </message>
        <message>
            <source>Link…</source>
            <translation>Ссылка…</translation>
        </message>
        <message>
            <source>Table</source>
            <translation>Таблица</translation>
        </message>
        <message>
            <source>Callout</source>
            <translation>Выноска</translation>
        </message>
        <message>
            <source>Code Block</source>
            <translation>Блок кода</translation>
        </message>
        <message>
            <source>Mermaid Diagram</source>
            <translation>Диаграмма Mermaid</translation>
        </message>
        <message>
            <source>Diagram</source>
            <translation>Диаграмма</translation>
        </message>
        <message>
            <source>PlantUML Diagram</source>
            <translation>Диаграмма PlantUML</translation>
        </message>
        <message>
            <source>Graphviz Diagram</source>
            <translation>Диаграмма Graphviz</translation>
        </message>
        <message>
            <source>D2 Diagram</source>
            <translation>Диаграмма D2</translation>
        </message>
        <message>
            <source>nomnoml Diagram</source>
            <translation>Диаграмма nomnoml</translation>
        </message>
        <message>
            <source>Pikchr Diagram</source>
            <translation>Диаграмма Pikchr</translation>
        </message>
        <message>
            <source>Svgbob Diagram</source>
            <translation>Диаграмма Svgbob</translation>
        </message>
        <message>
            <source>WaveDrom Timing Diagram</source>
            <translation>Временная диаграмма WaveDrom</translation>
        </message>
        <message>
            <source>Vega-Lite Chart</source>
            <translation>График Vega-Lite</translation>
        </message>
        <message>
            <source>Vega Chart</source>
            <translation>График Vega</translation>
        </message>
        <message>
            <source>Formula</source>
            <translation>Формула</translation>
        </message>
        <message>
            <source>Quote</source>
            <translation>Цитата</translation>
        </message>
        <message>
            <source>Divider</source>
            <translation>Разделитель</translation>
        </message>
        <message>
            <source>Footnote</source>
            <translation>Сноска</translation>
        </message>
        <message>
            <source>Image…</source>
            <translation>Изображение…</translation>
        </message>
        <message>
            <source>File…</source>
            <translation>Файл…</translation>
        </message>
        <message>
            <source>Heading %1</source>
            <translation>Заголовок %1</translation>
        </message>
        <message>
            <source>Paragraph</source>
            <translation>Абзац</translation>
        </message>
        <message>
            <source>Bold</source>
            <translation>Полужирный</translation>
        </message>
        <message>
            <source>Italic</source>
            <translation>Курсив</translation>
        </message>
        <message>
            <source>Strikethrough</source>
            <translation>Зачёркнутый</translation>
        </message>
        <message>
            <source>Code</source>
            <translation>Код</translation>
        </message>
        <message>
            <source>Bulleted List</source>
            <translation>Маркированный список</translation>
        </message>
        <message>
            <source>Numbered List</source>
            <translation>Нумерованный список</translation>
        </message>
        <message>
            <source>Task List</source>
            <translation>Список задач</translation>
        </message>
        <message>
            <source>Toggle Task</source>
            <translation>Переключить задачу</translation>
        </message>
        <message>
            <source>Move Block Up</source>
            <translation>Переместить блок вверх</translation>
        </message>
        <message>
            <source>Move Block Down</source>
            <translation>Переместить блок вниз</translation>
        </message>
        <message>
            <source>Move Section Up</source>
            <translation>Переместить раздел вверх</translation>
        </message>
        <message>
            <source>Move Section Down</source>
            <translation>Переместить раздел вниз</translation>
        </message>
        <message>
            <source>Insert Row Above</source>
            <translation>Вставить строку выше</translation>
        </message>
        <message>
            <source>Insert Row Below</source>
            <translation>Вставить строку ниже</translation>
        </message>
        <message>
            <source>Insert Column Right</source>
            <translation>Вставить столбец справа</translation>
        </message>
        <message>
            <source>Insert Column Left</source>
            <translation>Вставить столбец слева</translation>
        </message>
        <message>
            <source>Duplicate Row</source>
            <translation>Дублировать строку</translation>
        </message>
        <message>
            <source>Clear Contents</source>
            <translation>Очистить содержимое</translation>
        </message>
        <message>
            <source>Align Left</source>
            <translation>По левому краю</translation>
        </message>
        <message>
            <source>Align Center</source>
            <translation>По центру</translation>
        </message>
        <message>
            <source>Align Right</source>
            <translation>По правому краю</translation>
        </message>
        <message>
            <source>Delete Table</source>
            <translation>Удалить таблицу</translation>
        </message>
        <message>
            <source>Delete Row</source>
            <translation>Удалить строку</translation>
        </message>
        <message>
            <source>Delete Column</source>
            <translation>Удалить столбец</translation>
        </message>
        <message>
            <source>Select Row</source>
            <translation>Выделить строку</translation>
        </message>
        <message>
            <source>Select Column</source>
            <translation>Выделить столбец</translation>
        </message>
        <message>
            <source>Sort A→Z</source>
            <translation>Сортировать А→Я</translation>
        </message>
        <message>
            <source>Copy as Spreadsheet Data</source>
            <translation>Копировать как данные таблицы</translation>
        </message>
        <message>
            <source>Move Column Left</source>
            <translation>Переместить столбец влево</translation>
        </message>
        <message>
            <source>Move Column Right</source>
            <translation>Переместить столбец вправо</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Назад</translation>
        </message>
        <message>
            <source>Forward</source>
            <translation>Вперёд</translation>
        </message>
        <message>
            <source>Search Documentation…</source>
            <translation>Поиск по документации…</translation>
        </message>
        <message>
            <source>Quick Open…</source>
            <translation>Быстрое открытие…</translation>
        </message>
        <message>
            <source>Filter Pages</source>
            <translation>Фильтр страниц</translation>
        </message>
        <message>
            <source>Reveal in Sidebar</source>
            <translation>Показать на боковой панели</translation>
        </message>
        <message>
            <source>Go to Section</source>
            <translation>Перейти к разделу</translation>
        </message>
        <message>
            <source>Filter Outline</source>
            <translation>Фильтр структуры</translation>
        </message>
        <message>
            <source>Starred</source>
            <translation>Избранное</translation>
        </message>
        <message>
            <source>Minimize</source>
            <translation>Свернуть</translation>
        </message>
        <message>
            <source>Show Next Tab</source>
            <translation>Следующая вкладка</translation>
        </message>
        <message>
            <source>Show Previous Tab</source>
            <translation>Предыдущая вкладка</translation>
        </message>
        <message>
            <source>Tarvel Help</source>
            <translation>Справка Tarvel</translation>
        </message>
        <message>
            <source>Keyboard Shortcuts</source>
            <translation>Сочетания клавиш</translation>
        </message>
        <message>
            <source>What’s New in Tarvel</source>
            <translation>Что нового в Tarvel</translation>
        </message>
        <message>
            <source>Open in New Tab</source>
            <translation>Открыть в новой вкладке</translation>
        </message>
        <message>
            <source>⌘-click</source>
            <translation>⌘-щелчок</translation>
        </message>
        <message>
            <source>Open in New Window</source>
            <translation>Открыть в новом окне</translation>
        </message>
        <message>
            <source>⌥-click</source>
            <translation>⌥-щелчок</translation>
        </message>
        <message>
            <source>Add to Starred</source>
            <translation>Добавить в избранное</translation>
        </message>
        <message>
            <source>Remove from Starred</source>
            <translation>Убрать из избранного</translation>
        </message>
        <message>
            <source>The file no longer exists.</source>
            <translation>Файла больше нет.</translation>
        </message>
        <message>
            <source>The file couldn’t be written.</source>
            <translation>Не удалось записать файл.</translation>
        </message>
        <message>
            <source>Tarvel couldn’t keep a copy of the disk version in the Trash, so nothing was replaced.</source>
            <translation>Tarvel не удалось сохранить копию версии с диска в корзине, поэтому ничего не заменено.</translation>
        </message>
        <message>
            <source>⚠ Couldn’t Save — changes are kept in this window</source>
            <translation>⚠ Не удалось сохранить — изменения остаются в этом окне</translation>
        </message>
        <message>
            <source>⚠ Changed on Disk — autosave paused</source>
            <translation>⚠ Изменено на диске — автосохранение приостановлено</translation>
        </message>
        <message>
            <source>Moved to %1</source>
            <translation>Перемещено в %1</translation>
        </message>
        <message>
            <source>● Unsaved Changes</source>
            <translation>● Несохранённые изменения</translation>
        </message>
        <message>
            <source>Saving…</source>
            <translation>Сохранение…</translation>
        </message>
        <message>
            <source>Saved</source>
            <translation>Сохранено</translation>
        </message>
        <message>
            <source>Updated from Disk</source>
            <translation>Обновлено с диска</translation>
        </message>
        <message>
            <source>⚠ Deleted on Disk</source>
            <translation>⚠ Удалено на диске</translation>
        </message>
        <message>
            <source>Tarvel couldn’t save this page because the disk is full. Your changes are still here. Free up space, then try again — or save a copy somewhere else.</source>
            <translation>Tarvel не удалось сохранить эту страницу: диск заполнен. Ваши изменения на месте. Освободите место и попробуйте снова — или сохраните копию в другом месте.</translation>
        </message>
        <message>
            <source>Tarvel couldn’t save this page because it no longer has permission to write to it. Your changes are still here. Fix access in the file manager, then try again — or save a copy somewhere else.</source>
            <translation>Tarvel не удалось сохранить эту страницу: больше нет прав на запись в неё. Ваши изменения на месте. Исправьте доступ в файловом менеджере и попробуйте снова — или сохраните копию в другом месте.</translation>
        </message>
        <message>
            <source>Tarvel couldn’t save this page because the file is locked. Your changes are still here. Unlock it in the file manager, then try again — or save a copy somewhere else.</source>
            <translation>Tarvel не удалось сохранить эту страницу: файл заблокирован. Ваши изменения на месте. Снимите блокировку в файловом менеджере и попробуйте снова — или сохраните копию в другом месте.</translation>
        </message>
        <message>
            <source>Tarvel couldn’t save this page. %1 Your changes are still here. Try again — or save a copy somewhere else.</source>
            <translation>Tarvel не удалось сохранить эту страницу. %1 Ваши изменения на месте. Попробуйте снова — или сохраните копию в другом месте.</translation>
        </message>
        <message>
            <source>Edits documentation kept as a folder of Markdown pages.</source>
            <translation>Редактирует документацию, хранящуюся в виде папки страниц Markdown.</translation>
        </message>
        <message>
            <source>The documentation folder to open, or a Markdown page in it.</source>
            <translation>Открываемая папка документации или страница Markdown в ней.</translation>
        </message>
        <message>
            <source>tarvel: %1 is neither a folder nor a Markdown page; give a documentation folder.</source>
            <translation>tarvel: %1 — не папка и не страница Markdown; укажите папку документации.</translation>
        </message>
        <message>
            <source>System</source>
            <comment>Appearance</comment>
            <translation>Системное</translation>
        </message>
        <message>
            <source>Light</source>
            <comment>Appearance</comment>
            <translation>Светлое</translation>
        </message>
        <message>
            <source>Dark</source>
            <comment>Appearance</comment>
            <translation>Тёмное</translation>
        </message>
        <message>
            <source>Show the Welcome window</source>
            <translation>Показывать окно приветствия</translation>
        </message>
        <message>
            <source>Reopen last documentation</source>
            <translation>Открывать последнюю документацию</translation>
        </message>
        <message>
            <source>index.md, then README.md</source>
            <translation>index.md, затем README.md</translation>
        </message>
        <message>
            <source>README.md, then index.md</source>
            <translation>README.md, затем index.md</translation>
        </message>
        <message>
            <source>System (%1)</source>
            <extracomment>The language meant is named in brackets.</extracomment>
            <translation>Системный (%1)</translation>
        </message>
        <message>
            <source>Combine Versions</source>
            <translation>Объединение версий</translation>
        </message>
        <message>
            <source>Tarvel didn’t save this page because its file lies outside the documentation folder. Your changes are still here — save a copy somewhere else.</source>
            <translation>Tarvel не сохранил эту страницу, потому что её файл лежит вне папки документации. Ваши изменения на месте — сохраните копию в другом месте.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::AppMenus</name>
        <message>
            <source>Callout</source>
            <translation>Выноска</translation>
        </message>
        <message>
            <source>Clear Menu</source>
            <translation>Очистить меню</translation>
        </message>
        <message>
            <source>Diagram</source>
            <translation>Диаграмма</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Главная</translation>
        </message>
        <message>
            <source>No Headings</source>
            <translation>Нет заголовков</translation>
        </message>
        <message>
            <source>No Starred Pages</source>
            <translation>Нет избранных страниц</translation>
        </message>
        <message>
            <source>Tip: type / in the page for the same items.</source>
            <translation>Совет: наберите / на странице, чтобы получить те же пункты.</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Без названия</translation>
        </message>
        <message>
            <source>Find</source>
            <translation>Поиск</translation>
        </message>
        <message>
            <source>Table</source>
            <translation>Таблица</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::AppModel</name>
        <message>
            <source>The folder doesn’t exist. It may have been moved, renamed or deleted.</source>
            <translation>Папки не существует. Возможно, её переместили, переименовали или удалили.</translation>
        </message>
        <message>
            <source>This is a file, not a folder. Choose the folder that holds your pages.</source>
            <translation>Это файл, а не папка. Выберите папку, в которой лежат ваши страницы.</translation>
        </message>
        <message>
            <source>You don’t have permission to read this folder.</source>
            <translation>У вас нет прав на чтение этой папки.</translation>
        </message>
        <message>
            <source>The folder’s path has too many symbolic links.</source>
            <translation>В пути к папке слишком много символических ссылок.</translation>
        </message>
        <message>
            <source>The disk reported an error while the folder was read.</source>
            <translation>При чтении папки диск сообщил об ошибке.</translation>
        </message>
        <message>
            <source>The folder couldn’t be read (%1).</source>
            <translation>Не удалось прочитать папку (%1).</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::Application</name>
        <message>
            <source>Check for Updates…</source>
            <translation>Проверить обновления…</translation>
        </message>
        <message>
            <source>Tarvel is up to date.</source>
            <translation>У вас последняя версия Tarvel.</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>ОК</translation>
        </message>
        <message>
            <source>Tarvel %1 is available.</source>
            <translation>Доступна версия Tarvel %1.</translation>
        </message>
        <message>
            <source>You have version %1. The new version’s page tells how to get it.</source>
            <translation>У вас версия %1. На странице новой версии написано, как её получить.</translation>
        </message>
        <message>
            <source>Open the Page</source>
            <translation>Открыть страницу</translation>
        </message>
        <message>
            <source>Later</source>
            <translation>Позже</translation>
        </message>
        <message>
            <source>Tarvel couldn’t check for updates.</source>
            <translation>Tarvel не удалось проверить обновления.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::BannerTexts</name>
        <message>
            <source>just now</source>
            <translation>только что</translation>
        </message>
        <message numerus="yes">
            <source>%n minutes ago</source>
            <translation>
                <numerusform>%n минуту назад</numerusform>
                <numerusform>%n минуты назад</numerusform>
                <numerusform>%n минут назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n hours ago</source>
            <translation>
                <numerusform>%n час назад</numerusform>
                <numerusform>%n часа назад</numerusform>
                <numerusform>%n часов назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n days ago</source>
            <translation>
                <numerusform>%n день назад</numerusform>
                <numerusform>%n дня назад</numerusform>
                <numerusform>%n дней назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n weeks ago</source>
            <translation>
                <numerusform>%n неделю назад</numerusform>
                <numerusform>%n недели назад</numerusform>
                <numerusform>%n недель назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n minute ago</source>
            <translation>
                <numerusform>%n минуту назад</numerusform>
                <numerusform>%n минуты назад</numerusform>
                <numerusform>%n минут назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n hour ago</source>
            <translation>
                <numerusform>%n час назад</numerusform>
                <numerusform>%n часа назад</numerusform>
                <numerusform>%n часов назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n day ago</source>
            <translation>
                <numerusform>%n день назад</numerusform>
                <numerusform>%n дня назад</numerusform>
                <numerusform>%n дней назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n week ago</source>
            <translation>
                <numerusform>%n неделю назад</numerusform>
                <numerusform>%n недели назад</numerusform>
                <numerusform>%n недель назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n month ago</source>
            <translation>
                <numerusform>%n месяц назад</numerusform>
                <numerusform>%n месяца назад</numerusform>
                <numerusform>%n месяцев назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n months ago</source>
            <translation>
                <numerusform>%n месяц назад</numerusform>
                <numerusform>%n месяца назад</numerusform>
                <numerusform>%n месяцев назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n year ago</source>
            <translation>
                <numerusform>%n год назад</numerusform>
                <numerusform>%n года назад</numerusform>
                <numerusform>%n лет назад</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n years ago</source>
            <translation>
                <numerusform>%n год назад</numerusform>
                <numerusform>%n года назад</numerusform>
                <numerusform>%n лет назад</numerusform>
            </translation>
        </message>
        <message>
            <source>Another app (for example a Git pull) updated the file %1. Autosave is paused for this page; your edits are kept in this window until you choose.</source>
            <translation>Другая программа (например, git pull) обновила файл %1. Автосохранение этой страницы приостановлено; ваши правки остаются в этом окне, пока вы не решите.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::BlockControls</name>
        <message>
            <source>Insert block below</source>
            <translation>Вставить блок ниже</translation>
        </message>
        <message>
            <source>Move Up</source>
            <translation>Переместить вверх</translation>
        </message>
        <message>
            <source>Move Down</source>
            <translation>Переместить вниз</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>Копировать</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>Удалить</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::BlockHandleView</name>
        <message>
            <source>Drag to move · click for block actions</source>
            <translation>Перетащите, чтобы переместить · щёлкните для действий с блоком</translation>
        </message>
        <message>
            <source>Block actions — drag to move</source>
            <translation>Действия с блоком — перетащите, чтобы переместить</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::CompareModel</name>
        <message numerus="yes">
            <source>%n conflicts</source>
            <translation>
                <numerusform>%n конфликт</numerusform>
                <numerusform>%n конфликта</numerusform>
                <numerusform>%n конфликтов</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Resolve %n Conflicts</source>
            <translation>
                <numerusform>Разрешить %n конфликт</numerusform>
                <numerusform>Разрешить %n конфликта</numerusform>
                <numerusform>Разрешить %n конфликтов</numerusform>
            </translation>
        </message>
        <message>
            <source>Save Combined Version</source>
            <translation>Сохранить объединённую версию</translation>
        </message>
        <message>
            <source>Save My Version</source>
            <translation>Сохранить мою версию</translation>
        </message>
        <message>
            <source>Use Disk Version</source>
            <translation>Взять версию с диска</translation>
        </message>
        <message>
            <source>Nothing Selected</source>
            <translation>Ничего не выбрано</translation>
        </message>
        <message>
            <source>Save Result</source>
            <translation>Сохранить результат</translation>
        </message>
        <message>
            <source>Choose a version for the %1, or edit both in Markdown.</source>
            <translation>Выберите версию для раздела «%1» или отредактируйте обе в Markdown.</translation>
        </message>
        <message>
            <source>Choose a version for each conflict, or edit them in Markdown.</source>
            <translation>Выберите версию для каждого конфликта или отредактируйте их в Markdown.</translation>
        </message>
        <message>
            <source>Writes one file containing both changes. Ctrl+Z in the page undoes it.</source>
            <translation>Записывает один файл с обоими изменениями. Ctrl+Z на странице отменяет это.</translation>
        </message>
        <message>
            <source>Replaces the disk version. A copy of it is kept in the Trash first.</source>
            <translation>Заменяет версию на диске. Сначала её копия сохраняется в Корзине.</translation>
        </message>
        <message>
            <source>Discards your unsaved edits to this page.</source>
            <translation>Отбрасывает несохранённые правки этой страницы.</translation>
        </message>
        <message>
            <source>Select at least one change.</source>
            <translation>Выберите хотя бы одно изменение.</translation>
        </message>
        <message>
            <source>Writes the result shown on the right. The other wording is kept in the copy you can save first.</source>
            <translation>Записывает результат, показанный справа. Другой вариант текста останется в копии, которую можно сохранить заранее.</translation>
        </message>
        <message>
            <source>Both versions changed the same heading since %1, when this page was last saved.</source>
            <translation>Обе версии изменили один и тот же заголовок после %1, когда страница была сохранена в последний раз.</translation>
        </message>
        <message>
            <source>Both versions changed the same list since %1, when this page was last saved.</source>
            <translation>Обе версии изменили один и тот же список после %1, когда страница была сохранена в последний раз.</translation>
        </message>
        <message>
            <source>Both versions changed the same paragraph since %1, when this page was last saved.</source>
            <translation>Обе версии изменили один и тот же абзац после %1, когда страница была сохранена в последний раз.</translation>
        </message>
        <message>
            <source>Both versions changed the same code block since %1, when this page was last saved.</source>
            <translation>Обе версии изменили один и тот же блок кода после %1, когда страница была сохранена в последний раз.</translation>
        </message>
        <message>
            <source>Both versions changed the same table since %1, when this page was last saved.</source>
            <translation>Обе версии изменили одну и ту же таблицу после %1, когда страница была сохранена в последний раз.</translation>
        </message>
        <message>
            <source>Both versions changed the same block since %1, when this page was last saved.</source>
            <translation>Обе версии изменили один и тот же блок после %1, когда страница была сохранена в последний раз.</translation>
        </message>
        <message>
            <source>Tarvel compared them with that saved version.</source>
            <translation>Tarvel сравнил их с этой сохранённой версией.</translation>
        </message>
        <message>
            <source>Both versions changed the same parts of the page since %1, when this page was last saved.</source>
            <translation>Обе версии изменили одни и те же части страницы после %1, когда страница была сохранена в последний раз.</translation>
        </message>
        <message>
            <source>The file changed on disk at %1.</source>
            <translation>Файл изменился на диске в %1.</translation>
        </message>
        <message>
            <source>The file changed on disk.</source>
            <translation>Файл изменился на диске.</translation>
        </message>
        <message>
            <source>You have unsaved edits since %1.</source>
            <translation>У вас есть несохранённые правки с %1.</translation>
        </message>
        <message>
            <source>You have unsaved edits.</source>
            <translation>У вас есть несохранённые правки.</translation>
        </message>
        <message>
            <source>Both were compared with the version saved at %1.</source>
            <translation>Обе сравнены с версией, сохранённой в %1.</translation>
        </message>
        <message>
            <source>The file changed on disk again at %1. Tarvel compared the versions again; the result preview below is up to date. Choices you already made are kept where they still apply.</source>
            <translation>Файл снова изменился на диске в %1. Tarvel сравнил версии заново; предпросмотр результата ниже актуален. Уже сделанный выбор сохранён там, где он ещё применим.</translation>
        </message>
        <message numerus="yes">
            <source>%n conflict</source>
            <translation>
                <numerusform>%n конфликт</numerusform>
                <numerusform>%n конфликта</numerusform>
                <numerusform>%n конфликтов</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Resolve %n Conflict</source>
            <translation>
                <numerusform>Разрешить %n конфликт</numerusform>
                <numerusform>Разрешить %n конфликта</numerusform>
                <numerusform>Разрешить %n конфликтов</numerusform>
            </translation>
        </message>
        <message>
            <source>Both versions changed the same heading since %1, when Tarvel read this page.</source>
            <translation>Обе версии изменили один и тот же заголовок с %1, когда Tarvel прочитал эту страницу.</translation>
        </message>
        <message>
            <source>Both versions changed the same list since %1, when Tarvel read this page.</source>
            <translation>Обе версии изменили один и тот же список с %1, когда Tarvel прочитал эту страницу.</translation>
        </message>
        <message>
            <source>Both versions changed the same paragraph since %1, when Tarvel read this page.</source>
            <translation>Обе версии изменили один и тот же абзац с %1, когда Tarvel прочитал эту страницу.</translation>
        </message>
        <message>
            <source>Both versions changed the same code block since %1, when Tarvel read this page.</source>
            <translation>Обе версии изменили один и тот же блок кода с %1, когда Tarvel прочитал эту страницу.</translation>
        </message>
        <message>
            <source>Both versions changed the same table since %1, when Tarvel read this page.</source>
            <translation>Обе версии изменили одну и ту же таблицу с %1, когда Tarvel прочитал эту страницу.</translation>
        </message>
        <message>
            <source>Both versions changed the same block since %1, when Tarvel read this page.</source>
            <translation>Обе версии изменили один и тот же блок с %1, когда Tarvel прочитал эту страницу.</translation>
        </message>
        <message>
            <source>Tarvel compared them with the version it read then.</source>
            <translation>Tarvel сравнил их с версией, прочитанной тогда.</translation>
        </message>
        <message>
            <source>Both versions changed the same parts of the page since %1, when Tarvel read this page.</source>
            <translation>Обе версии изменили одни и те же части страницы с %1, когда Tarvel прочитал эту страницу.</translation>
        </message>
        <message>
            <source>Both were compared with the version Tarvel read at %1.</source>
            <translation>Обе сравнены с версией, которую Tarvel прочитал в %1.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::CompareSheet</name>
        <message>
            <source>Edit Both in Markdown…</source>
            <translation>Редактировать обе в Markdown…</translation>
        </message>
        <message>
            <source>Compare Versions — %1</source>
            <translation>Сравнение версий — %1</translation>
        </message>
        <message>
            <source>Document</source>
            <translation>Документ</translation>
        </message>
        <message>
            <source>Markdown</source>
            <translation>Markdown</translation>
        </message>
        <message>
            <source>RESULT PREVIEW — WHAT WILL BE SAVED</source>
            <translation>ПРЕДПРОСМОТР — ЧТО БУДЕТ СОХРАНЕНО</translation>
        </message>
        <message>
            <source>Green: from disk · Blue: yours · Red outline: needs a decision. The rest of the page is identical in both versions.</source>
            <translation>Зелёный: с диска · Синий: ваше · Красная рамка: нужно решение. Остальная часть страницы в обеих версиях одинакова.</translation>
        </message>
        <message>
            <source>Save My Version as a Copy…</source>
            <translation>Сохранить мою версию как копию…</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>CHANGES SINCE THE LAST SAVE · %1</source>
            <translation>ИЗМЕНЕНИЯ С ПОСЛЕДНЕГО СОХРАНЕНИЯ · %1</translation>
        </message>
        <message>
            <source>Overlapping changes are never combined automatically. Choose a version, or open both in Markdown to write it yourself.</source>
            <translation>Пересекающиеся изменения никогда не объединяются автоматически. Выберите версию или откройте обе в Markdown, чтобы написать текст самому.</translation>
        </message>
        <message>
            <source>These edits touch different blocks and were checked against the version both started from. Untick a change to leave it out.</source>
            <translation>Эти правки затрагивают разные блоки и проверены относительно общей исходной версии. Снимите отметку, чтобы не включать изменение.</translation>
        </message>
        <message>
            <source>%1 — changed in both</source>
            <translation>%1 — изменено в обеих</translation>
        </message>
        <message>
            <source>On disk</source>
            <translation>На диске</translation>
        </message>
        <message>
            <source>Yours</source>
            <translation>Ваша</translation>
        </message>
        <message>
            <source>Disk</source>
            <translation>Диск</translation>
        </message>
        <message>
            <source>Mine</source>
            <translation>Моя</translation>
        </message>
        <message>
            <source>Written in Markdown</source>
            <translation>Написано в Markdown</translation>
        </message>
        <message>
            <source>Your edit</source>
            <translation>Ваша правка</translation>
        </message>
        <message>
            <source>Both versions</source>
            <translation>Обе версии</translation>
        </message>
        <message>
            <source>· %1</source>
            <translation>· %1</translation>
        </message>
        <message>
            <source>Note</source>
            <translation>Примечание</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>Совет</translation>
        </message>
        <message>
            <source>Important</source>
            <translation>Важно</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>Предупреждение</translation>
        </message>
        <message>
            <source>Caution</source>
            <translation>Осторожно</translation>
        </message>
    </context>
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
        <name>Tarvel::ConflictEditor</name>
        <message>
            <source>%1 — write the result</source>
            <translation>%1 — напишите результат</translation>
        </message>
        <message>
            <source>Both versions are below, the disk version first. Edit them into the text you want to keep.</source>
            <translation>Ниже обе версии, сначала версия с диска. Отредактируйте их в текст, который хотите оставить.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Use This Text</source>
            <translation>Использовать этот текст</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::DiagramHost</name>
        <message>
            <source>The drawing page did not load</source>
            <translation>Страница рисования не загрузилась</translation>
        </message>
        <message>
            <source>No reply from the drawing page</source>
            <translation>Страница рисования не ответила</translation>
        </message>
        <message>
            <source>The drawing process ended</source>
            <translation>Процесс рисования завершился</translation>
        </message>
        <message>
            <source>The drawing could not be made into a PDF</source>
            <translation>Не удалось сохранить рисунок в PDF</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::DocumentationSwitcher</name>
        <message>
            <source>Documentation: %1</source>
            <translation>Документация: %1</translation>
        </message>
        <message>
            <source>Open Folder…</source>
            <translation>Открыть папку…</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::DocumentationWindow</name>
        <message>
            <source>At %1 it is larger than the %2 a page can have.</source>
            <translation>Её размер %1 — больше допустимых для страницы %2.</translation>
        </message>
        <message>
            <source>Tarvel</source>
            <translation>Tarvel</translation>
        </message>
        <message>
            <source>Opening the folder…</source>
            <translation>Открытие папки…</translation>
        </message>
        <message>
            <source>“%1” is unavailable</source>
            <translation>«%1» недоступна</translation>
        </message>
        <message>
            <source>Tarvel couldn’t save the open pages</source>
            <translation>Tarvel не удалось сохранить открытые страницы</translation>
        </message>
        <message>
            <source>Save Open Pages Elsewhere</source>
            <translation>Сохранение открытых страниц в другом месте</translation>
        </message>
        <message>
            <source>Save Here</source>
            <translation>Сохранить здесь</translation>
        </message>
        <message>
            <source>Tarvel couldn’t open that folder</source>
            <translation>Tarvel не удалось открыть эту папку</translation>
        </message>
        <message>
            <source>Choose the documentation folder itself.</source>
            <translation>Выберите саму папку документации.</translation>
        </message>
        <message>
            <source>Choose “%1” at its new place.</source>
            <translation>Укажите новое место «%1».</translation>
        </message>
        <message>
            <source>Locate</source>
            <translation>Найти</translation>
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
        <name>Tarvel::FileChipView</name>
        <message>
            <source>Open %1</source>
            <translation>Открыть %1</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Файл</translation>
        </message>
        <message>
            <source>%1 document</source>
            <translation>Документ %1</translation>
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
        <name>Tarvel::FolderBanner</name>
        <message>
            <source>Locate Folder…</source>
            <translation>Найти папку…</translation>
        </message>
        <message>
            <source>Save Open Pages Elsewhere…</source>
            <translation>Сохранить открытые страницы в другом месте…</translation>
        </message>
        <message>
            <source>“%1” is no longer available.</source>
            <translation>«%1» больше недоступна.</translation>
        </message>
        <message>
            <source>The drive or network folder was disconnected. Open pages stay readable; edits made now are kept in this window and saved when the folder comes back.</source>
            <translation>Диск или сетевая папка отключены. Открытые страницы можно читать; сделанные сейчас правки хранятся в этом окне и будут сохранены, когда папка вернётся.</translation>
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
        <name>Tarvel::FormattingControls</name>
        <message>
            <source>Paragraph</source>
            <translation>Абзац</translation>
        </message>
        <message>
            <source>Heading 1</source>
            <translation>Заголовок 1</translation>
        </message>
        <message>
            <source>Heading 2</source>
            <translation>Заголовок 2</translation>
        </message>
        <message>
            <source>Heading 3</source>
            <translation>Заголовок 3</translation>
        </message>
        <message>
            <source>Heading 4</source>
            <translation>Заголовок 4</translation>
        </message>
        <message>
            <source>Quote</source>
            <translation>Цитата</translation>
        </message>
        <message>
            <source>Code Block</source>
            <translation>Блок кода</translation>
        </message>
        <message>
            <source>Bold</source>
            <translation>Полужирный</translation>
        </message>
        <message>
            <source>Italic</source>
            <translation>Курсив</translation>
        </message>
        <message>
            <source>Strikethrough</source>
            <translation>Зачёркнутый</translation>
        </message>
        <message>
            <source>Code</source>
            <translation>Код</translation>
        </message>
        <message>
            <source>Link</source>
            <translation>Ссылка</translation>
        </message>
        <message>
            <source>Bulleted List</source>
            <translation>Маркированный список</translation>
        </message>
        <message>
            <source>Numbered List</source>
            <translation>Нумерованный список</translation>
        </message>
        <message>
            <source>Task List</source>
            <translation>Список задач</translation>
        </message>
        <message>
            <source>Toggle Task</source>
            <translation>Отметить задачу</translation>
        </message>
        <message>
            <source>Table</source>
            <translation>Таблица</translation>
        </message>
        <message>
            <source>Note</source>
            <translation>Примечание</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>Совет</translation>
        </message>
        <message>
            <source>Important</source>
            <translation>Важно</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>Предупреждение</translation>
        </message>
        <message>
            <source>Caution</source>
            <translation>Осторожно</translation>
        </message>
        <message>
            <source>Divider</source>
            <translation>Разделитель</translation>
        </message>
        <message>
            <source>Image…</source>
            <translation>Изображение…</translation>
        </message>
        <message>
            <source>File…</source>
            <translation>Файл…</translation>
        </message>
        <message>
            <source>Formatting</source>
            <translation>Форматирование</translation>
        </message>
        <message>
            <source>Paragraph and heading styles, bold, italic, strikethrough, code</source>
            <translation>Стили абзаца и заголовков, полужирный, курсив, зачёркнутый, код</translation>
        </message>
        <message>
            <source>Text style</source>
            <translation>Стиль текста</translation>
        </message>
        <message>
            <source>Bold (Ctrl+B)</source>
            <translation>Полужирный (Ctrl+B)</translation>
        </message>
        <message>
            <source>Italic (Ctrl+I)</source>
            <translation>Курсив (Ctrl+I)</translation>
        </message>
        <message>
            <source>Insert or Edit Link (Ctrl+K)</source>
            <translation>Вставить или изменить ссылку (Ctrl+K)</translation>
        </message>
        <message>
            <source>Lists</source>
            <translation>Списки</translation>
        </message>
        <message>
            <source>Bulleted, numbered or task list</source>
            <translation>Маркированный, нумерованный список или список задач</translation>
        </message>
        <message>
            <source>Insert Table</source>
            <translation>Вставить таблицу</translation>
        </message>
        <message>
            <source>Insert table, callout, code block, quote, divider, image or file — or type / in the page</source>
            <translation>Вставить таблицу, выноску, блок кода, цитату, разделитель, изображение или файл — или наберите / на странице</translation>
        </message>
        <message>
            <source>Insert</source>
            <translation>Вставить</translation>
        </message>
        <message>
            <source>Callout</source>
            <translation>Выноска</translation>
        </message>
        <message>
            <source>Bold (%1)</source>
            <translation>Жирный (%1)</translation>
        </message>
        <message>
            <source>Italic (%1)</source>
            <translation>Курсив (%1)</translation>
        </message>
        <message>
            <source>Insert table, callout, code block, quote, divider, image or file</source>
            <translation>Вставить таблицу, выноску, блок кода, цитату, разделитель, изображение или файл</translation>
        </message>
        <message>
            <source>Insert or Edit Link (%1)</source>
            <translation>Вставить или изменить ссылку (%1)</translation>
        </message>
    </context>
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
        <name>Tarvel::KeyboardShortcutsWindow</name>
        <message>
            <source>Keyboard Shortcuts</source>
            <translation>Сочетания клавиш</translation>
        </message>
        <message>
            <source>Search Commands</source>
            <translation>Поиск команд</translation>
        </message>
        <message>
            <source>Not available yet</source>
            <translation>Пока недоступно</translation>
        </message>
        <message>
            <source>No Results for “%1”</source>
            <translation>Ничего не найдено по запросу «%1»</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::LabelledAttachmentView</name>
        <message>
            <source>Code</source>
            <translation>Код</translation>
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
        <name>Tarvel::LabelledBlockView</name>
        <message>
            <source>Edit in Markdown</source>
            <translation>Изменить в Markdown</translation>
        </message>
        <message>
            <source>An HTML comment; visible in Markdown</source>
            <translation>HTML-комментарий; виден в Markdown</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::LinkEditor</name>
        <message>
            <source>Show as Block</source>
            <translation>Показать блоком</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::LinkEditorModel</name>
        <message>
            <source>Link to web address %1</source>
            <translation>Ссылка на веб-адрес %1</translation>
        </message>
        <message>
            <source>Opens in the default browser</source>
            <translation>Откроется в браузере по умолчанию</translation>
        </message>
        <message>
            <source>Search pages or paste a link</source>
            <translation>Найдите страницу или вставьте ссылку</translation>
        </message>
        <message>
            <source>Pages, headings or a URL</source>
            <translation>Страницы, заголовки или URL</translation>
        </message>
        <message>
            <source>↵ Insert Link</source>
            <translation>↵ Вставить ссылку</translation>
        </message>
        <message>
            <source>⇥ Edit text</source>
            <translation>⇥ Изменить текст</translation>
        </message>
        <message>
            <source>esc Cancel — selection stays</source>
            <translation>esc Отмена — выделение останется</translation>
        </message>
        <message>
            <source>↵ Insert</source>
            <translation>↵ Вставить</translation>
        </message>
        <message>
            <source>esc Cancel</source>
            <translation>esc Отмена</translation>
        </message>
        <message>
            <source>↵ Change Link</source>
            <translation>↵ Изменить ссылку</translation>
        </message>
        <message>
            <source>in %1 · heading</source>
            <translation>на странице «%1» · заголовок</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Файл</translation>
        </message>
        <message>
            <source>Web address</source>
            <translation>Веб-адрес</translation>
        </message>
        <message>
            <source>on this page</source>
            <translation>на этой странице</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::LinkEditorView</name>
        <message>
            <source>No recent pages</source>
            <translation>Недавних страниц нет</translation>
        </message>
        <message>
            <source>No pages or headings match</source>
            <translation>Подходящих страниц и заголовков нет</translation>
        </message>
        <message>
            <source>Search pages, headings or a web address</source>
            <translation>Поиск страниц, заголовков или веб-адреса</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Текст</translation>
        </message>
        <message>
            <source>Uses the page title</source>
            <translation>Будет взят заголовок страницы</translation>
        </message>
        <message>
            <source>Links to</source>
            <translation>Ведёт на</translation>
        </message>
        <message>
            <source>“%1” can’t be found</source>
            <translation>«%1» не найдено</translation>
        </message>
        <message>
            <source>It was moved or deleted outside Tarvel. The link text stays as it is.</source>
            <translation>Цель перемещена или удалена вне Tarvel. Текст ссылки останется как есть.</translation>
        </message>
        <message>
            <source>Choose New Destination…</source>
            <translation>Выбрать новую цель…</translation>
        </message>
        <message>
            <source>Remove Link</source>
            <translation>Удалить ссылку</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>Открыть</translation>
        </message>
        <message>
            <source>Change Destination…</source>
            <translation>Изменить цель…</translation>
        </message>
        <message>
            <source>This link is defined elsewhere on the page — edit it in Markdown</source>
            <translation>Эта ссылка задана в другом месте страницы — измените её в Markdown</translation>
        </message>
        <message>
            <source>Edit Text</source>
            <translation>Изменить текст</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отмена</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Готово</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::LinkHoverCard</name>
        <message>
            <source>“%1” can’t be found</source>
            <translation>«%1» не найдено</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>Открыть</translation>
        </message>
        <message>
            <source>Edit Link</source>
            <translation>Изменить ссылку</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>Копировать</translation>
        </message>
        <message>
            <source>Unlink</source>
            <translation>Убрать ссылку</translation>
        </message>
        <message>
            <source>Show as Block</source>
            <translation>Показать блоком</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::MenuRules</name>
        <message>
            <source>Already at actual size</source>
            <translation>Уже в натуральную величину</translation>
        </message>
        <message>
            <source>Click a table first</source>
            <translation>Сначала щёлкните таблицу</translation>
        </message>
        <message>
            <source>Home can't be duplicated</source>
            <translation>Главную страницу нельзя дублировать</translation>
        </message>
        <message>
            <source>Home can't be moved to the Trash</source>
            <translation>Главную страницу нельзя переместить в корзину</translation>
        </message>
        <message>
            <source>Largest size</source>
            <translation>Наибольший размер</translation>
        </message>
        <message>
            <source>New Child Page in “%1”</source>
            <translation>Новая дочерняя страница в «%1»</translation>
        </message>
        <message>
            <source>New Page in %1</source>
            <translation>Новая страница в %1</translation>
        </message>
        <message>
            <source>No earlier page</source>
            <translation>Нет предыдущей страницы</translation>
        </message>
        <message>
            <source>No later page</source>
            <translation>Нет следующей страницы</translation>
        </message>
        <message>
            <source>Not available while a table is expanded</source>
            <translation>Недоступно, пока таблица развёрнута</translation>
        </message>
        <message>
            <source>Not available yet — page operations come in a later version.</source>
            <translation>Пока недоступно — действия со страницами появятся в следующей версии.</translation>
        </message>
        <message>
            <source>Not available yet — printing comes in a later version.</source>
            <translation>Пока недоступно — печать появится в следующей версии.</translation>
        </message>
        <message>
            <source>Not available yet — What’s New comes in a later version.</source>
            <translation>Пока недоступно — окно «Что нового» появится в следующей версии.</translation>
        </message>
        <message>
            <source>Not for this row</source>
            <translation>Не для этой строки</translation>
        </message>
        <message>
            <source>Nothing to save</source>
            <translation>Нечего сохранять</translation>
        </message>
        <message>
            <source>Only pages can be linked to; this section has no page</source>
            <translation>Ссылаться можно только на страницы; у этого раздела нет страницы</translation>
        </message>
        <message>
            <source>Only pages can be renamed; this section has no page</source>
            <translation>Переименовывать можно только страницы; у этого раздела нет страницы</translation>
        </message>
        <message>
            <source>Put the caret in a paragraph or heading</source>
            <translation>Поставьте курсор в абзац или заголовок</translation>
        </message>
        <message>
            <source>Put the caret in a paragraph or list item (not in a quote or callout)</source>
            <translation>Поставьте курсор в абзац или пункт списка (не в цитате и не в выноске)</translation>
        </message>
        <message>
            <source>Put the caret in a table</source>
            <translation>Поставьте курсор в таблицу</translation>
        </message>
        <message>
            <source>Put the caret in a task or bulleted list item</source>
            <translation>Поставьте курсор в задачу или пункт маркированного списка</translation>
        </message>
        <message>
            <source>Put the caret in the page's text</source>
            <translation>Поставьте курсор в текст страницы</translation>
        </message>
        <message>
            <source>Select text in a paragraph, heading, list item or quote</source>
            <translation>Выделите текст в абзаце, заголовке, пункте списка или цитате</translation>
        </message>
        <message>
            <source>Show the toolbar first</source>
            <translation>Сначала покажите панель инструментов</translation>
        </message>
        <message>
            <source>Show in File Manager</source>
            <translation>Показать в файловом менеджере</translation>
        </message>
        <message>
            <source>Not available yet — customizing the toolbar comes in a later version.</source>
            <translation>Пока недоступно — настройка панели инструментов появится в следующей версии.</translation>
        </message>
        <message>
            <source>Smallest size</source>
            <translation>Наименьший размер</translation>
        </message>
        <message>
            <source>The page changed on disk; choose in the banner</source>
            <translation>Страница изменилась на диске; выберите вариант на плашке</translation>
        </message>
        <message>
            <source>Type a title first; the page gets its file then</source>
            <translation>Сначала введите заголовок; тогда у страницы появится файл</translation>
        </message>
        <message>
            <source>this page</source>
            <translation>эта страница</translation>
        </message>
        <message>
            <source>“%1” can't have child pages; use New Page</source>
            <translation>У «%1» не может быть дочерних страниц; используйте «Новая страница»</translation>
        </message>
        <message>
            <source>Undo %1</source>
            <translation>Отменить: %1</translation>
        </message>
        <message>
            <source>Redo %1</source>
            <translation>Повторить: %1</translation>
        </message>
        <message>
            <source>Put the caret in a table cell</source>
            <translation>Поставьте курсор в ячейку таблицы</translation>
        </message>
        <message>
            <source>Not for this row or column</source>
            <translation>Не для этой строки или столбца</translation>
        </message>
        <message>
            <source>Select a column</source>
            <translation>Выделите столбец</translation>
        </message>
        <message>
            <source>Not for this column</source>
            <translation>Не для этого столбца</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::MoveChoices</name>
        <message>
            <source>%1, after %2</source>
            <translation>%1, после «%2»</translation>
        </message>
        <message>
            <source>%1 moves into %2.</source>
            <translation>«%1» переместится в %2.</translation>
        </message>
        <message>
            <source>%1 and %2 are updated.</source>
            <comment>2 links in other pages and 1 link inside the page are updated.</comment>
            <translation>Будут обновлены %1 и %2.</translation>
        </message>
        <message numerus="yes">
            <source>%n link in other pages</source>
            <translation>
                <numerusform>%n ссылка на других страницах</numerusform>
                <numerusform>%n ссылки на других страницах</numerusform>
                <numerusform>%n ссылок на других страницах</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n links in other pages</source>
            <translation>
                <numerusform>%n ссылка на других страницах</numerusform>
                <numerusform>%n ссылки на других страницах</numerusform>
                <numerusform>%n ссылок на других страницах</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n link inside the page</source>
            <translation>
                <numerusform>%n ссылка внутри страницы</numerusform>
                <numerusform>%n ссылки внутри страницы</numerusform>
                <numerusform>%n ссылок внутри страницы</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n links inside the page</source>
            <translation>
                <numerusform>%n ссылка внутри страницы</numerusform>
                <numerusform>%n ссылки внутри страницы</numerusform>
                <numerusform>%n ссылок внутри страницы</numerusform>
            </translation>
        </message>
        <message>
            <source>Its images stay in assets/.</source>
            <translation>Её изображения остаются в assets/.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::MoveSheet</name>
        <message>
            <source>Move</source>
            <translation>Переместить</translation>
        </message>
        <message>
            <source>Move “%1” to…</source>
            <translation>Переместить «%1» в…</translation>
        </message>
        <message>
            <source>Filter sections</source>
            <translation>Фильтр разделов</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>current location</source>
            <translation>текущее место</translation>
        </message>
        <message>
            <source>page with children</source>
            <translation>страница с дочерними</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::NewSectionSheet</name>
        <message>
            <source>New Section</source>
            <translation>Новый раздел</translation>
        </message>
        <message>
            <source>New Section in %1</source>
            <translation>Новый раздел в «%1»</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Название</translation>
        </message>
        <message>
            <source>Section name</source>
            <translation>Название раздела</translation>
        </message>
        <message>
            <source>A folder with a section page is created; pages you add to it appear under it in the sidebar.</source>
            <translation>Будет создана папка со страницей раздела; добавленные в неё страницы появятся под ней в боковой панели.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Create</source>
            <translation>Создать</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::OperationFooter</name>
        <message>
            <source>Undo</source>
            <translation>Отменить</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::OutlinePopover</name>
        <message>
            <source>Outline</source>
            <translation>Оглавление</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Без названия</translation>
        </message>
        <message>
            <source>No Headings</source>
            <translation>Нет заголовков</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageAccessibility</name>
        <message>
            <source>Heading level %1, %2</source>
            <translation>Заголовок уровня %1, %2</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageAreaView</name>
        <message numerus="yes">
            <source>This page nests lists or quotes more than %n levels deep, too deep to show as a page. It opens in Markdown.</source>
            <translation>
                <numerusform>На этой странице списки или цитаты вложены глубже %n уровня — слишком глубоко, чтобы показать её как страницу. Она открывается в Markdown.</numerusform>
                <numerusform>На этой странице списки или цитаты вложены глубже %n уровней — слишком глубоко, чтобы показать её как страницу. Она открывается в Markdown.</numerusform>
                <numerusform>На этой странице списки или цитаты вложены глубже %n уровней — слишком глубоко, чтобы показать её как страницу. Она открывается в Markdown.</numerusform>
            </translation>
        </message>
        <message>
            <source>Scroll Together</source>
            <translation>Прокручивать вместе</translation>
        </message>
        <message>
            <source>Scroll Markdown and Preview together</source>
            <translation>Прокручивать Markdown и просмотр вместе</translation>
        </message>
        <message>
            <source>MARKDOWN</source>
            <translation>MARKDOWN</translation>
        </message>
        <message>
            <source>PREVIEW</source>
            <translation>ПРОСМОТР</translation>
        </message>
        <message>
            <source>This page can’t be read.</source>
            <translation>Эту страницу не удаётся прочитать.</translation>
        </message>
        <message>
            <source>This part of the page can’t be edited here. Markdown mode shows its source.</source>
            <translation>Эту часть страницы здесь изменить нельзя. В режиме Markdown виден её исходный текст.</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Без названия</translation>
        </message>
        <message>
            <source>Divider between Markdown and Preview</source>
            <translation>Разделитель между Markdown и просмотром</translation>
        </message>
        <message>
            <source>No Page Selected</source>
            <translation>Страница не выбрана</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageBanner</name>
        <message>
            <source>Couldn’t Save — changes are kept in this window</source>
            <translation>Не удалось сохранить — изменения остаются в этом окне</translation>
        </message>
        <message>
            <source>Try Again</source>
            <translation>Повторить</translation>
        </message>
        <message>
            <source>Save a Copy…</source>
            <translation>Сохранить копию…</translation>
        </message>
        <message>
            <source>This page changed on disk while you were editing</source>
            <translation>Эта страница изменилась на диске, пока вы её редактировали</translation>
        </message>
        <message>
            <source>Compare Versions…</source>
            <translation>Сравнить версии…</translation>
        </message>
        <message>
            <source>Discard My Edits and Reload…</source>
            <translation>Отбросить мои правки и перезагрузить…</translation>
        </message>
        <message>
            <source>Replace Disk Version with Mine…</source>
            <translation>Заменить версию на диске моей…</translation>
        </message>
        <message>
            <source>This page’s file was deleted outside Tarvel.</source>
            <translation>Файл этой страницы был удалён вне Tarvel.</translation>
        </message>
        <message>
            <source>The text shown here is the last version Tarvel had.</source>
            <translation>Здесь показана последняя версия, которая была у Tarvel.</translation>
        </message>
        <message>
            <source>Restore Page</source>
            <translation>Восстановить страницу</translation>
        </message>
        <message>
            <source>Close Page</source>
            <translation>Закрыть страницу</translation>
        </message>
        <message>
            <source>Discard your changes to “%1”?</source>
            <translation>Отбросить ваши изменения в «%1»?</translation>
        </message>
        <message>
            <source>The version on disk replaces your edits. This can’t be undone.</source>
            <translation>Версия с диска заменит ваши правки. Это нельзя отменить.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Discard and Reload</source>
            <translation>Отбросить и перезагрузить</translation>
        </message>
        <message>
            <source>Replace the version on disk with yours?</source>
            <translation>Заменить версию на диске вашей?</translation>
        </message>
        <message>
            <source>The changes another app made to “%1” will be lost.</source>
            <translation>Изменения, внесённые другой программой в «%1», будут потеряны.</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Заменить</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageBreadcrumbs</name>
        <message>
            <source>Location</source>
            <translation>Расположение</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageCommands</name>
        <message>
            <source>Code Block</source>
            <translation>Блок кода</translation>
        </message>
        <message>
            <source>Mermaid Diagram</source>
            <translation>Диаграмма Mermaid</translation>
        </message>
        <message>
            <source>PlantUML Diagram</source>
            <translation>Диаграмма PlantUML</translation>
        </message>
        <message>
            <source>Graphviz Diagram</source>
            <translation>Диаграмма Graphviz</translation>
        </message>
        <message>
            <source>Vega-Lite Chart</source>
            <translation>График Vega-Lite</translation>
        </message>
        <message>
            <source>Vega Chart</source>
            <translation>График Vega</translation>
        </message>
        <message>
            <source>WaveDrom Timing Diagram</source>
            <translation>Временная диаграмма WaveDrom</translation>
        </message>
        <message>
            <source>nomnoml Diagram</source>
            <translation>Диаграмма nomnoml</translation>
        </message>
        <message>
            <source>Pikchr Diagram</source>
            <translation>Диаграмма Pikchr</translation>
        </message>
        <message>
            <source>Svgbob Diagram</source>
            <translation>Диаграмма Svgbob</translation>
        </message>
        <message>
            <source>D2 Diagram</source>
            <translation>Диаграмма D2</translation>
        </message>
        <message>
            <source>Formula</source>
            <translation>Формула</translation>
        </message>
        <message>
            <source>Paragraph</source>
            <translation>Абзац</translation>
        </message>
        <message>
            <source>Heading 1</source>
            <translation>Заголовок 1</translation>
        </message>
        <message>
            <source>Heading 2</source>
            <translation>Заголовок 2</translation>
        </message>
        <message>
            <source>Heading 3</source>
            <translation>Заголовок 3</translation>
        </message>
        <message>
            <source>Heading 4</source>
            <translation>Заголовок 4</translation>
        </message>
        <message>
            <source>Bold</source>
            <translation>Полужирный</translation>
        </message>
        <message>
            <source>Italic</source>
            <translation>Курсив</translation>
        </message>
        <message>
            <source>Strikethrough</source>
            <translation>Зачёркнутый</translation>
        </message>
        <message>
            <source>Code</source>
            <translation>Код</translation>
        </message>
        <message>
            <source>Bulleted List</source>
            <translation>Маркированный список</translation>
        </message>
        <message>
            <source>Numbered List</source>
            <translation>Нумерованный список</translation>
        </message>
        <message>
            <source>Task List</source>
            <translation>Список задач</translation>
        </message>
        <message>
            <source>Toggle Task</source>
            <translation>Переключить задачу</translation>
        </message>
        <message>
            <source>Quote</source>
            <translation>Цитата</translation>
        </message>
        <message>
            <source>Note</source>
            <translation>Примечание</translation>
        </message>
        <message>
            <source>Tip</source>
            <translation>Совет</translation>
        </message>
        <message>
            <source>Important</source>
            <translation>Важно</translation>
        </message>
        <message>
            <source>Warning</source>
            <translation>Предупреждение</translation>
        </message>
        <message>
            <source>Caution</source>
            <translation>Осторожно</translation>
        </message>
        <message>
            <source>Divider</source>
            <translation>Разделитель</translation>
        </message>
        <message>
            <source>Insert Footnote</source>
            <translation>Вставить сноску</translation>
        </message>
        <message>
            <source>Link…</source>
            <translation>Ссылка…</translation>
        </message>
        <message>
            <source>Move Block Up</source>
            <translation>Переместить блок вверх</translation>
        </message>
        <message>
            <source>Move Block Down</source>
            <translation>Переместить блок вниз</translation>
        </message>
        <message>
            <source>Move Section Up</source>
            <translation>Переместить раздел вверх</translation>
        </message>
        <message>
            <source>Move Section Down</source>
            <translation>Переместить раздел вниз</translation>
        </message>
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
        <message>
            <source>Insert Row Above</source>
            <translation>Вставить строку выше</translation>
        </message>
        <message>
            <source>Insert Row Below</source>
            <translation>Вставить строку ниже</translation>
        </message>
        <message>
            <source>Insert Column Left</source>
            <translation>Вставить столбец слева</translation>
        </message>
        <message>
            <source>Insert Column Right</source>
            <translation>Вставить столбец справа</translation>
        </message>
        <message>
            <source>Duplicate Row</source>
            <translation>Дублировать строку</translation>
        </message>
        <message>
            <source>Clear Contents</source>
            <translation>Очистить содержимое</translation>
        </message>
        <message>
            <source>Delete Row</source>
            <translation>Удалить строку</translation>
        </message>
        <message>
            <source>Delete Column</source>
            <translation>Удалить столбец</translation>
        </message>
        <message>
            <source>Delete Table</source>
            <translation>Удалить таблицу</translation>
        </message>
        <message>
            <source>Select Row</source>
            <translation>Выделить строку</translation>
        </message>
        <message>
            <source>Select Column</source>
            <translation>Выделить столбец</translation>
        </message>
        <message>
            <source>Sort A→Z</source>
            <translation>Сортировать А→Я</translation>
        </message>
        <message>
            <source>Copy as Spreadsheet Data</source>
            <translation>Копировать как данные таблицы</translation>
        </message>
        <message>
            <source>Edit Source</source>
            <translation>Изменить исходный текст</translation>
        </message>
        <message>
            <source>Copy Source</source>
            <translation>Копировать исходный текст</translation>
        </message>
        <message>
            <source>Copy Image</source>
            <translation>Копировать изображение</translation>
        </message>
        <message>
            <source>Open Diagram</source>
            <translation>Открыть диаграмму</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>Открыть</translation>
        </message>
        <message>
            <source>Show in Folder</source>
            <translation>Показать в папке</translation>
        </message>
        <message>
            <source>Remove from Page</source>
            <translation>Убрать со страницы</translation>
        </message>
        <message>
            <source>Neutral information · Confluence “Info”</source>
            <translation>Нейтральная информация · «Info» в Confluence</translation>
        </message>
        <message>
            <source>Optional advice</source>
            <translation>Необязательный совет</translation>
        </message>
        <message>
            <source>Must-know information · Confluence “Note”</source>
            <translation>Обязательная информация · «Note» в Confluence</translation>
        </message>
        <message>
            <source>Risk of a problem</source>
            <translation>Риск проблемы</translation>
        </message>
        <message>
            <source>Risk of harm or data loss · Confluence “Error”</source>
            <translation>Риск вреда или потери данных · «Error» в Confluence</translation>
        </message>
        <message>
            <source>Callout type</source>
            <translation>Тип выноски</translation>
        </message>
        <message>
            <source>Remove Callout Style — Keep Text</source>
            <translation>Убрать оформление выноски — оставить текст</translation>
        </message>
        <message>
            <source>Delete Callout and Its Text</source>
            <translation>Удалить выноску вместе с текстом</translation>
        </message>
        <message>
            <source>Saved as GitHub alert %1</source>
            <translation>Сохраняется как оповещение GitHub %1</translation>
        </message>
        <message>
            <source>Callout deleted.</source>
            <translation>Выноска удалена.</translation>
        </message>
        <message>
            <source>%1 Undo with Ctrl+Z</source>
            <translation>%1 Отменить — Ctrl+Z</translation>
        </message>
        <message>
            <source>Undo</source>
            <translation>Отменить</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageDocumentStore</name>
        <message>
            <source>This page is a link to a file outside the documentation folder, so Tarvel shows it read-only and never saves it.</source>
            <translation>Эта страница — ссылка на файл вне папки документации, поэтому Tarvel показывает её только для чтения и никогда не сохраняет.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageFormatBar</name>
        <message>
            <source>%1 (%2)</source>
            <translation>%1 (%2)</translation>
        </message>
        <message>
            <source>Text formatting</source>
            <translation>Форматирование текста</translation>
        </message>
        <message>
            <source>Text style</source>
            <translation>Стиль текста</translation>
        </message>
        <message>
            <source>B</source>
            <translation>Ж</translation>
        </message>
        <message>
            <source>Bold</source>
            <translation>Полужирный</translation>
        </message>
        <message>
            <source>I</source>
            <translation>К</translation>
        </message>
        <message>
            <source>Italic</source>
            <translation>Курсив</translation>
        </message>
        <message>
            <source>S</source>
            <translation>З</translation>
        </message>
        <message>
            <source>Strikethrough</source>
            <translation>Зачёркнутый</translation>
        </message>
        <message>
            <source>Code</source>
            <translation>Код</translation>
        </message>
        <message>
            <source>Link</source>
            <translation>Ссылка</translation>
        </message>
        <message>
            <source>Insert or Edit Link</source>
            <translation>Вставить или изменить ссылку</translation>
        </message>
        <message>
            <source>Paragraph</source>
            <translation>Абзац</translation>
        </message>
        <message>
            <source>Heading %1</source>
            <translation>Заголовок %1</translation>
        </message>
        <message>
            <source>Not available yet — links are added in the page in a later version.</source>
            <translation>Пока недоступно — ссылки на странице появятся в следующей версии.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageImageView</name>
        <message>
            <source>Image</source>
            <translation>Изображение</translation>
        </message>
        <message>
            <source>Remote image · %1</source>
            <translation>Внешнее изображение · %1</translation>
        </message>
        <message>
            <source>Can’t load image · %1</source>
            <translation>Не удаётся загрузить изображение · %1</translation>
        </message>
        <message>
            <source>%1 can’t be found</source>
            <translation>Файл %1 не найден</translation>
        </message>
        <message>
            <source>Alt text: “%1”</source>
            <translation>Замещающий текст: «%1»</translation>
        </message>
        <message>
            <source>Caption</source>
            <translation>Подпись</translation>
        </message>
        <message>
            <source>Locate…</source>
            <translation>Указать файл…</translation>
        </message>
        <message>
            <source>This diagram is too large to open in the web editor.</source>
            <translation>Эта диаграмма слишком велика, чтобы открыть её в веб-редакторе.</translation>
        </message>
        <message>
            <source>Its address would be longer than web browsers accept. Open the file in a diagram editor installed on this computer instead.</source>
            <translation>Её адрес получился бы длиннее, чем принимают веб-браузеры. Откройте файл в редакторе диаграмм, установленном на этом компьютере.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageInfoToggle</name>
        <message>
            <source>Outline and Page Info</source>
            <translation>Оглавление и сведения о странице</translation>
        </message>
        <message>
            <source>Hide Outline and Page Info</source>
            <translation>Скрыть оглавление и сведения о странице</translation>
        </message>
        <message>
            <source>Show Outline (Ctrl+Alt+O) · Page Info (Ctrl+Alt+I)</source>
            <translation>Показать оглавление (Ctrl+Alt+O) · сведения о странице (Ctrl+Alt+I)</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageLoadingView</name>
        <message>
            <source>Opening %1</source>
            <translation>Открывается %1</translation>
        </message>
        <message>
            <source>Opening “%1”…</source>
            <translation>Открывается «%1»…</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageOperationAlerts</name>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageOperationFlow</name>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Its file couldn't be changed because %1. Nothing was changed.</source>
            <translation>Её файл не удалось изменить, потому что %1. Ничего не изменилось.</translation>
        </message>
        <message>
            <source>Show “%1”</source>
            <translation>Показать «%1»</translation>
        </message>
        <message>
            <source>%1 already has a page named “%2”</source>
            <translation>В разделе «%1» уже есть страница «%2»</translation>
        </message>
        <message>
            <source>Keep both pages — the moved one is saved as %1 — or stop the move.</source>
            <translation>Оставьте обе страницы — перемещаемая сохранится как %1 — или остановите перемещение.</translation>
        </message>
        <message>
            <source>Keep Both</source>
            <translation>Оставить обе</translation>
        </message>
        <message>
            <source>Replace…</source>
            <translation>Заменить…</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Остановить</translation>
        </message>
        <message>
            <source>Replace “%1” in %2?</source>
            <translation>Заменить «%1» в разделе «%2»?</translation>
        </message>
        <message>
            <source>The existing page is moved to the Trash.</source>
            <translation>Существующая страница будет перемещена в корзину.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Заменить</translation>
        </message>
        <message>
            <source>“%1” couldn't be moved to the Trash</source>
            <translation>Не удалось переместить «%1» в корзину</translation>
        </message>
        <message>
            <source>%1 Nothing was changed.</source>
            <translation>%1 Ничего не изменилось.</translation>
        </message>
        <message>
            <source>“%1” wasn't moved</source>
            <translation>«%1» не перемещена</translation>
        </message>
        <message>
            <source>Moved to %1</source>
            <translation>Перемещено в «%1»</translation>
        </message>
        <message>
            <source>“%1” wasn't moved to the Trash</source>
            <translation>«%1» не перемещена в корзину</translation>
        </message>
        <message>
            <source>Move “%1” to the Trash?</source>
            <translation>Переместить «%1» в корзину?</translation>
        </message>
        <message>
            <source>Move to Trash</source>
            <translation>Переместить в корзину</translation>
        </message>
        <message>
            <source>Move “%1” to the Trash</source>
            <translation>Перемещение «%1» в корзину</translation>
        </message>
        <message>
            <source>Moved “%1” to the Trash</source>
            <translation>«%1» перемещена в корзину</translation>
        </message>
        <message>
            <source>“%1” wasn't changed</source>
            <translation>«%1» не изменена</translation>
        </message>
        <message>
            <source>“%1” can't get child pages yet</source>
            <translation>У «%1» пока не может быть дочерних страниц</translation>
        </message>
        <message>
            <source>The folder %1/ already has %2. Move or rename that page first; Tarvel doesn't choose between them.</source>
            <translation>В папке %1/ уже есть %2. Сначала переместите или переименуйте эту страницу: Tarvel не выбирает между ними.</translation>
        </message>
        <message>
            <source>“%1” now has child pages</source>
            <translation>У «%1» теперь есть дочерние страницы</translation>
        </message>
        <message>
            <source>Add Child Page</source>
            <translation>Добавить дочернюю страницу</translation>
        </message>
        <message>
            <source>Don't ask again</source>
            <translation>Больше не спрашивать</translation>
        </message>
        <message>
            <source>“%1” wasn't duplicated</source>
            <translation>«%1» не продублирована</translation>
        </message>
        <message>
            <source>Copied to %1</source>
            <translation>Скопировано в «%1»</translation>
        </message>
        <message>
            <source>Duplicated “%1”</source>
            <translation>«%1» продублирована</translation>
        </message>
        <message>
            <source>Moved “%1” in %2</source>
            <translation>«%1» перемещена внутри «%2»</translation>
        </message>
        <message>
            <source>The Home page wasn't added</source>
            <translation>Главная страница не добавлена</translation>
        </message>
        <message>
            <source>The documentation already has a Home page</source>
            <translation>У документации уже есть главная страница</translation>
        </message>
        <message>
            <source>The documentation folder has %1; Tarvel shows it now.</source>
            <translation>В папке документации есть %1; теперь Tarvel её показывает.</translation>
        </message>
        <message>
            <source>Add Home Page</source>
            <translation>Добавление главной страницы</translation>
        </message>
        <message>
            <source>Home page added</source>
            <translation>Главная страница добавлена</translation>
        </message>
        <message>
            <source>The Home page wasn't removed</source>
            <translation>Главная страница не удалена</translation>
        </message>
        <message>
            <source>The Home page can't be removed yet</source>
            <translation>Главную страницу пока нельзя удалить</translation>
        </message>
        <message>
            <source>The documentation folder also has %1, which would become Home. Move or rename that file first; Tarvel doesn't choose between them.</source>
            <translation>В папке документации есть ещё %1, который стал бы главной страницей. Сначала переместите или переименуйте этот файл: Tarvel не выбирает между ними.</translation>
        </message>
        <message>
            <source>Remove Home Page</source>
            <translation>Удалить главную страницу</translation>
        </message>
        <message>
            <source>Home page removed</source>
            <translation>Главная страница удалена</translation>
        </message>
        <message>
            <source>Typing</source>
            <translation>Ввод</translation>
        </message>
        <message>
            <source>Open a page first</source>
            <translation>Сначала откройте страницу</translation>
        </message>
        <message>
            <source>Type a title first; the page gets its file then</source>
            <translation>Сначала введите заголовок: тогда у страницы появится файл</translation>
        </message>
        <message>
            <source>Only pages can be moved; this section has no page</source>
            <translation>Перемещать можно только страницы; у этого раздела нет страницы</translation>
        </message>
        <message>
            <source>Home stays at the top of the documentation</source>
            <translation>Главная страница остаётся в начале документации</translation>
        </message>
        <message>
            <source>Home can't be duplicated</source>
            <translation>Главную страницу нельзя продублировать</translation>
        </message>
        <message>
            <source>Home can't be moved to the Trash</source>
            <translation>Главную страницу нельзя переместить в корзину</translation>
        </message>
        <message>
            <source>Home stays the documentation's page</source>
            <translation>Главная страница остаётся страницей документации</translation>
        </message>
        <message>
            <source>“%1” has no child pages; it is a page already</source>
            <translation>У «%1» нет дочерних страниц; это уже страница</translation>
        </message>
        <message>
            <source>“%1” couldn't be renamed</source>
            <translation>Не удалось переименовать «%1»</translation>
        </message>
        <message>
            <source>“%1” couldn't be moved</source>
            <translation>Не удалось переместить «%1»</translation>
        </message>
        <message>
            <source>“%1” couldn't be duplicated</source>
            <translation>Не удалось продублировать «%1»</translation>
        </message>
        <message>
            <source>“%1” couldn't be changed</source>
            <translation>Не удалось изменить «%1»</translation>
        </message>
        <message>
            <source>“%1” couldn't be turned into a page</source>
            <translation>Не удалось превратить «%1» в страницу</translation>
        </message>
        <message>
            <source>“%1” couldn't be turned into a folder</source>
            <translation>Не удалось превратить «%1» в папку</translation>
        </message>
        <message>
            <source>The Home page couldn't be added</source>
            <translation>Не удалось добавить главную страницу</translation>
        </message>
        <message>
            <source>The Home page couldn't be removed</source>
            <translation>Не удалось удалить главную страницу</translation>
        </message>
        <message>
            <source>The files couldn't be moved to Unused</source>
            <translation>Не удалось переместить файлы в «Неиспользуемые»</translation>
        </message>
        <message>
            <source>“%1” was renamed</source>
            <translation>«%1» переименована</translation>
        </message>
        <message>
            <source>“%1” was moved</source>
            <translation>«%1» перемещена</translation>
        </message>
        <message>
            <source>“%1” was duplicated</source>
            <translation>«%1» продублирована</translation>
        </message>
        <message>
            <source>“%1” was moved to the Trash</source>
            <translation>«%1» перемещена в корзину</translation>
        </message>
        <message>
            <source>“%1” was changed</source>
            <translation>«%1» изменена</translation>
        </message>
        <message>
            <source>“%1” was turned into a page</source>
            <translation>«%1» превращена в страницу</translation>
        </message>
        <message>
            <source>“%1” was turned into a folder</source>
            <translation>«%1» превращена в папку</translation>
        </message>
        <message>
            <source>The Home page was added</source>
            <translation>Главная страница добавлена</translation>
        </message>
        <message>
            <source>The Home page was removed</source>
            <translation>Главная страница удалена</translation>
        </message>
        <message>
            <source>The files were moved to Unused</source>
            <translation>Файлы перемещены в «Неиспользуемые»</translation>
        </message>
        <message>
            <source>Undo Rename</source>
            <translation>Отменить переименование</translation>
        </message>
        <message>
            <source>Undo Move</source>
            <translation>Отменить перемещение</translation>
        </message>
        <message>
            <source>Undo Duplicate</source>
            <translation>Отменить дублирование</translation>
        </message>
        <message>
            <source>Undo Move to Trash</source>
            <translation>Отменить перемещение в корзину</translation>
        </message>
        <message>
            <source>Undo Add Child Page</source>
            <translation>Отменить добавление дочерней страницы</translation>
        </message>
        <message>
            <source>Undo Turn into Page</source>
            <translation>Отменить превращение в страницу</translation>
        </message>
        <message>
            <source>Undo Turn into Folder</source>
            <translation>Отменить превращение в папку</translation>
        </message>
        <message>
            <source>Undo Add Home Page</source>
            <translation>Отменить добавление главной страницы</translation>
        </message>
        <message>
            <source>Undo Remove Home Page</source>
            <translation>Отменить удаление главной страницы</translation>
        </message>
        <message>
            <source>Undo Move to Unused</source>
            <translation>Отменить перемещение в «Неиспользуемые»</translation>
        </message>
        <message numerus="yes">
            <source>%n links updated</source>
            <translation>
                <numerusform>%n ссылка обновлена</numerusform>
                <numerusform>%n ссылки обновлены</numerusform>
                <numerusform>%n ссылок обновлено</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n link updated</source>
            <translation>
                <numerusform>%n ссылка обновлена</numerusform>
                <numerusform>%n ссылки обновлены</numerusform>
                <numerusform>%n ссылок обновлено</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n links weren't updated</source>
            <translation>
                <numerusform>%n ссылка не обновлена</numerusform>
                <numerusform>%n ссылки не обновлены</numerusform>
                <numerusform>%n ссылок не обновлено</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n link wasn't updated</source>
            <translation>
                <numerusform>%n ссылка не обновлена</numerusform>
                <numerusform>%n ссылки не обновлены</numerusform>
                <numerusform>%n ссылок не обновлено</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 · %2</source>
            <comment>A footer: what was done · how many links were updated</comment>
            <translation>%1 · %2</translation>
        </message>
        <message>
            <source>%1, but %2</source>
            <comment>“Deployment” was moved, but 2 links weren't updated</comment>
            <translation>%1, но %2</translation>
        </message>
        <message>
            <source>%1 couldn't be changed because %2. Its link still points to the old location.</source>
            <translation>%1 не удалось изменить, потому что %2. Её ссылка всё ещё ведёт на старое место.</translation>
        </message>
        <message>
            <source>%1 couldn't be changed because %2. Its links still point to the old location.</source>
            <translation>%1 не удалось изменить, потому что %2. Её ссылки всё ещё ведут на старое место.</translation>
        </message>
        <message>
            <source>Nothing was deleted.</source>
            <translation>Ничего не удалено.</translation>
        </message>
        <message>
            <source>“%1” changed on disk while you were editing it. Resolve that first.</source>
            <translation>«%1» изменилась на диске, пока вы её редактировали. Сначала разберитесь с этим.</translation>
        </message>
        <message numerus="yes">
            <source>%n pages link to it. Those links will stop working.</source>
            <translation>
                <numerusform>На неё ссылается %n страница. Эти ссылки перестанут работать.</numerusform>
                <numerusform>На неё ссылаются %n страницы. Эти ссылки перестанут работать.</numerusform>
                <numerusform>На неё ссылаются %n страниц. Эти ссылки перестанут работать.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n page links to it. That link will stop working.</source>
            <translation>
                <numerusform>На неё ссылается %n страница. Эти ссылки перестанут работать.</numerusform>
                <numerusform>На неё ссылаются %n страницы. Эти ссылки перестанут работать.</numerusform>
                <numerusform>На неё ссылаются %n страниц. Эти ссылки перестанут работать.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Its %n attachments that no other page uses go to the Trash too.</source>
            <translation>
                <numerusform>Её %n вложение, которое не используют другие страницы, тоже отправится в корзину.</numerusform>
                <numerusform>Её %n вложения, которые не используют другие страницы, тоже отправятся в корзину.</numerusform>
                <numerusform>Её %n вложений, которые не используют другие страницы, тоже отправятся в корзину.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Its %n attachment that no other page uses goes to the Trash too.</source>
            <translation>
                <numerusform>Её %n вложение, которое не используют другие страницы, тоже отправится в корзину.</numerusform>
                <numerusform>Её %n вложения, которые не используют другие страницы, тоже отправятся в корзину.</numerusform>
                <numerusform>Её %n вложений, которые не используют другие страницы, тоже отправятся в корзину.</numerusform>
            </translation>
        </message>
        <message>
            <source>You can restore it from the Trash.</source>
            <translation>Её можно восстановить из корзины.</translation>
        </message>
        <message>
            <source>Add a child page to “%1”?</source>
            <translation>Добавить дочернюю страницу к «%1»?</translation>
        </message>
        <message>
            <source>%1 will become a page with child pages. Its content does not change.</source>
            <translation>«%1» станет страницей с дочерними страницами. Её содержимое не изменится.</translation>
        </message>
        <message numerus="yes">
            <source>Links to it from %n pages are updated · its own relative links and image paths gain ../</source>
            <translation>
                <numerusform>Ссылки на неё с %n страницы обновятся · её собственные относительные ссылки и пути к изображениям получат ../</numerusform>
                <numerusform>Ссылки на неё с %n страниц обновятся · её собственные относительные ссылки и пути к изображениям получат ../</numerusform>
                <numerusform>Ссылки на неё с %n страниц обновятся · её собственные относительные ссылки и пути к изображениям получат ../</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>The link to it from %n page is updated · its own relative links and image paths gain ../</source>
            <translation>
                <numerusform>Ссылки на неё с %n страницы обновятся · её собственные относительные ссылки и пути к изображениям получат ../</numerusform>
                <numerusform>Ссылки на неё с %n страниц обновятся · её собственные относительные ссылки и пути к изображениям получат ../</numerusform>
                <numerusform>Ссылки на неё с %n страниц обновятся · её собственные относительные ссылки и пути к изображениям получат ../</numerusform>
            </translation>
        </message>
        <message>
            <source>Section links keep working · the new child is created next to README.md</source>
            <translation>Ссылки на раздел продолжат работать · новая дочерняя страница создаётся рядом с README.md</translation>
        </message>
        <message>
            <source>%1 goes to the Trash; the pages stay where they are.</source>
            <translation>%1 отправится в корзину; страницы останутся на месте.</translation>
        </message>
        <message>
            <source>The documentation will be called “%1”.</source>
            <translation>Документация будет называться «%1».</translation>
        </message>
        <message>
            <source>Remove the Home page?</source>
            <translation>Удалить главную страницу?</translation>
        </message>
        <message>
            <source>Turn “%1” into a Page</source>
            <translation>Превратить «%1» в страницу</translation>
        </message>
        <message>
            <source>Its page goes to the Trash; its child pages stay where they are.</source>
            <translation>Её страница отправится в Корзину; дочерние страницы останутся на месте.</translation>
        </message>
        <message>
            <source>Its page goes to the Trash; the folder stays.</source>
            <translation>Её страница отправится в Корзину; папка останется.</translation>
        </message>
        <message>
            <source>Turn “%1” into a folder?</source>
            <translation>Превратить «%1» в папку?</translation>
        </message>
        <message>
            <source>“%1” wasn't turned into a folder</source>
            <translation>«%1» не превращена в папку</translation>
        </message>
        <message>
            <source>Turn “%1” into a Folder</source>
            <translation>Превратить «%1» в папку</translation>
        </message>
        <message>
            <source>“%1” can't be turned into a folder yet</source>
            <translation>«%1» пока нельзя превратить в папку</translation>
        </message>
        <message>
            <source>Its folder also has %1, which would become its page. Move or rename that file first; Tarvel doesn't choose between them.</source>
            <translation>В её папке есть и %1, который стал бы её страницей. Сначала переместите или переименуйте этот файл; Tarvel не выбирает между ними.</translation>
        </message>
        <message>
            <source>“%1” is now a folder</source>
            <translation>«%1» теперь папка</translation>
        </message>
        <message>
            <source>Turn into Folder</source>
            <translation>Превратить в папку</translation>
        </message>
        <message>
            <source>“%1” wasn't turned into a page</source>
            <translation>«%1» не превращена в страницу</translation>
        </message>
        <message>
            <source>“%1” already has a page</source>
            <translation>У «%1» уже есть страница</translation>
        </message>
        <message>
            <source>Its folder has %1; Tarvel shows it now.</source>
            <translation>В её папке есть %1; теперь Tarvel показывает его.</translation>
        </message>
        <message>
            <source>“%1” is now a page</source>
            <translation>«%1» теперь страница</translation>
        </message>
        <message>
            <source>Move to Unused</source>
            <translation>Переместить в «Неиспользуемые»</translation>
        </message>
        <message numerus="yes">
            <source>Moved %n files to Unused</source>
            <translation>
                <numerusform>%n файл перемещён в «Неиспользуемые»</numerusform>
                <numerusform>%n файла перемещены в «Неиспользуемые»</numerusform>
                <numerusform>%n файлов перемещено в «Неиспользуемые»</numerusform>
            </translation>
        </message>
        <message>
            <source>“%1” wasn't renamed</source>
            <translation>«%1» не переименована</translation>
        </message>
        <message>
            <source>Renamed to %1</source>
            <translation>Переименовано в %1</translation>
        </message>
        <message>
            <source>Renamed to “%1”</source>
            <translation>Переименовано в «%1»</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PagePointer</name>
        <message>
            <source>Move Image</source>
            <translation>Перемещение изображения</translation>
        </message>
        <message>
            <source>Move File</source>
            <translation>Перемещение файла</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PagePrinting</name>
        <message>
            <source>Export as PDF</source>
            <translation>Экспорт в PDF</translation>
        </message>
        <message>
            <source>PDF documents (*.pdf)</source>
            <translation>Документы PDF (*.pdf)</translation>
        </message>
        <message>
            <source>Replace the existing file?</source>
            <translation>Заменить существующий файл?</translation>
        </message>
        <message>
            <source>“%1” already exists. Do you want to replace it?</source>
            <translation>«%1» уже существует. Заменить его?</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Заменить</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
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
    <context>
        <name>Tarvel::PageViewport</name>
        <message>
            <source>Page</source>
            <translation>Страница</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PlaceholderWindow</name>
        <message>
            <source>Opening…</source>
            <translation>Открытие…</translation>
        </message>
        <message>
            <source>Opening the folder…</source>
            <translation>Открытие папки…</translation>
        </message>
        <message>
            <source>The page view is not built yet.</source>
            <translation>Просмотр страниц ещё не создан.</translation>
        </message>
        <message>
            <source>One page.</source>
            <translation>Одна страница.</translation>
        </message>
        <message numerus="yes">
            <source>%n pages.</source>
            <translation>
                <numerusform>%n страница.</numerusform>
                <numerusform>%n страницы.</numerusform>
                <numerusform>%n страниц.</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Tarvel::QuickOpenModel</name>
        <message>
            <source>Recently opened</source>
            <translation>Недавно открытые</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::RenameSheet</name>
        <message>
            <source>Rename</source>
            <translation>Переименовать</translation>
        </message>
        <message>
            <source>Rename “%1”</source>
            <translation>Переименовать «%1»</translation>
        </message>
        <message>
            <source>Page title</source>
            <translation>Будет взят заголовок страницы</translation>
        </message>
        <message>
            <source>Also rename the file</source>
            <translation>Переименовать и файл</translation>
        </message>
        <message numerus="yes">
            <source>Update links in %n other page</source>
            <translation>
                <numerusform>Обновить ссылки на %n другой странице</numerusform>
                <numerusform>Обновить ссылки на %n других страницах</numerusform>
                <numerusform>Обновить ссылки на %n других страницах</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>Update links in %n other pages</source>
            <translation>
                <numerusform>Обновить ссылки на %n другой странице</numerusform>
                <numerusform>Обновить ссылки на %n других страницах</numerusform>
                <numerusform>Обновить ссылки на %n других страницах</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%1 and %n more</source>
            <translation>
                <numerusform>%1 и ещё %n</numerusform>
                <numerusform>%1 и ещё %n</numerusform>
                <numerusform>%1 и ещё %n</numerusform>
            </translation>
        </message>
        <message>
            <source>One Undo step reverses the title, file name and links together.</source>
            <translation>Одна отмена вернёт заголовок, имя файла и ссылки вместе.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::SearchPanelModel</name>
        <message>
            <source>Recently Opened</source>
            <translation>Недавно открытые</translation>
        </message>
        <message>
            <source>Pages</source>
            <translation>Страницы</translation>
        </message>
        <message>
            <source>Headings</source>
            <translation>Заголовки</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Текст</translation>
        </message>
        <message>
            <source>Commands</source>
            <translation>Команды</translation>
        </message>
        <message>
            <source>No pages, headings or text match “%1”.</source>
            <translation>Нет страниц, заголовков или текста по запросу «%1».</translation>
        </message>
        <message>
            <source>New Page “%1” in %2</source>
            <translation>Новая страница «%1» в разделе %2</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::SectionIndexView</name>
        <message>
            <source>No pages in %1 yet</source>
            <translation>В разделе %1 пока нет страниц</translation>
        </message>
        <message>
            <source>Pages you create here appear in the sidebar.</source>
            <translation>Созданные здесь страницы появятся на боковой панели.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::SidebarFlows</name>
        <message>
            <source>Untitled</source>
            <translation>Без названия</translation>
        </message>
        <message>
            <source>“%1” is unavailable</source>
            <translation>«%1» недоступна</translation>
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
        <message>
            <source>Move Up</source>
            <translation>Переместить вверх</translation>
        </message>
        <message>
            <source>Move Down</source>
            <translation>Переместить вниз</translation>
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
        <name>Tarvel::TitleNote</name>
        <message>
            <source>Rename File and Update Links…</source>
            <translation>Переименовать файл и обновить ссылки…</translation>
        </message>
        <message>
            <source>The title no longer matches the file name</source>
            <translation>Заголовок больше не совпадает с именем файла</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::UnusedAttachmentsSheet</name>
        <message>
            <source>Unused Attachments</source>
            <translation>Неиспользуемые вложения</translation>
        </message>
        <message>
            <source>Looking for files no page links to…</source>
            <translation>Поиск файлов, на которые не ссылается ни одна страница…</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Move to Unused</source>
            <translation>Переместить в «Неиспользуемые»</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Готово</translation>
        </message>
        <message>
            <source>Every file in assets/ is used by a page.</source>
            <translation>Каждый файл в assets/ используется какой-либо страницей.</translation>
        </message>
        <message>
            <source>No page links to these files. Move them to %1 to sort them out in the file manager — no page changes.</source>
            <translation>Ни одна страница не ссылается на эти файлы. Переместите их в %1, чтобы разобрать в файловом менеджере, — страницы не изменятся.</translation>
        </message>
        <message numerus="yes">
            <source>%n files · %1</source>
            <translation>
                <numerusform>%n файл · %1</numerusform>
                <numerusform>%n файла · %1</numerusform>
                <numerusform>%n файлов · %1</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n files moved to %1.</source>
            <translation>
                <numerusform>%n файл перемещён в %1.</numerusform>
                <numerusform>%n файла перемещены в %1.</numerusform>
                <numerusform>%n файлов перемещено в %1.</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Tarvel::Updater</name>
        <message>
            <source>The update site couldn’t be reached: %1</source>
            <translation>Не удалось связаться с сайтом обновлений: %1</translation>
        </message>
        <message>
            <source>Tarvel %1</source>
            <translation>Tarvel %1</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::WebEngineDiagramPage</name>
        <message>
            <source>The drawing page did not load</source>
            <translation>Страница рисования не загрузилась</translation>
        </message>
        <message>
            <source>The drawing process ended</source>
            <translation>Процесс рисования завершился</translation>
        </message>
        <message>
            <source>The drawing page did not load in time</source>
            <translation>Страница рисования не загрузилась вовремя</translation>
        </message>
        <message>
            <source>The drawing page is not open</source>
            <translation>Страница рисования не открыта</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::WelcomeWindow</name>
        <message>
            <source>Welcome to Tarvel</source>
            <translation>Добро пожаловать в Tarvel</translation>
        </message>
        <message>
            <source>Open a folder that contains Markdown documentation.</source>
            <translation>Откройте папку с документацией в формате Markdown.</translation>
        </message>
        <message>
            <source>Open Folder…</source>
            <translation>Открыть папку…</translation>
        </message>
        <message>
            <source>Any folder of Markdown pages — a Git repository works too</source>
            <translation>Любая папка со страницами Markdown — подойдёт и репозиторий Git</translation>
        </message>
        <message>
            <source>New Documentation…</source>
            <translation>Новая документация…</translation>
        </message>
        <message>
            <source>Create a folder with a Home page</source>
            <translation>Создать папку с главной страницей</translation>
        </message>
        <message>
            <source>Or drop a folder on this window</source>
            <translation>Или перетащите папку в это окно</translation>
        </message>
        <message>
            <source>Recent</source>
            <translation>Недавние</translation>
        </message>
        <message>
            <source>Show this window when Tarvel opens</source>
            <translation>Показывать это окно при запуске Tarvel</translation>
        </message>
        <message>
            <source>No recent documentation.
Folders you open appear here.</source>
            <translation>Недавней документации нет.
Здесь появятся открытые вами папки.</translation>
        </message>
        <message>
            <source>Can’t find this folder</source>
            <translation>Папка не найдена</translation>
        </message>
        <message>
            <source>%1, can’t find this folder</source>
            <translation>%1, папка не найдена</translation>
        </message>
        <message>
            <source>Locate…</source>
            <translation>Найти…</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Убрать</translation>
        </message>
        <message>
            <source>Reading pages</source>
            <translation>Чтение страниц</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Opening “%1”…</source>
            <translation>Открытие «%1»…</translation>
        </message>
        <message>
            <source>Reading pages — %1 found so far. The window opens as soon as the page list is ready; search keeps indexing in the background.</source>
            <translation>Чтение страниц — пока найдено: %1. Окно откроется, как только список страниц будет готов; поиск продолжит индексацию в фоне.</translation>
        </message>
        <message>
            <source>Tarvel can’t open “%1”</source>
            <translation>Tarvel не может открыть «%1»</translation>
        </message>
        <message>
            <source>You don’t have permission to read this folder. Choose it again, or ask its owner to let you read it.</source>
            <translation>У вас нет прав на чтение этой папки. Выберите её снова или попросите владельца открыть вам доступ.</translation>
        </message>
        <message>
            <source>Choose Folder Again…</source>
            <translation>Выбрать папку снова…</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>ОК</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::WhatsNewWindow</name>
        <message>
            <source>Continue</source>
            <translation>Продолжить</translation>
        </message>
        <message>
            <source>What’s new after an update</source>
            <translation>Что нового после обновления</translation>
        </message>
        <message>
            <source>This window: after Tarvel updates, it tells you the new version and what changed, with a link to the full changelog.</source>
            <translation>Это окно: после обновления Tarvel оно сообщает новую версию и что изменилось, со ссылкой на полный список изменений.</translation>
        </message>
        <message>
            <source>Links to headings in quotes and lists</source>
            <translation>Ссылки на заголовки в цитатах и списках</translation>
        </message>
        <message>
            <source>A link to a heading inside a quote, callout or list item now scrolls to it.</source>
            <translation>Ссылка на заголовок внутри цитаты, выноски или пункта списка теперь прокручивает к нему.</translation>
        </message>
        <message>
            <source>Code blocks with a title</source>
            <translation>Блоки кода с заголовком</translation>
        </message>
        <message>
            <source>A fence with more after its language, such as ```js title=&quot;app.js&quot;, is coloured and labelled by its language, as on GitHub.</source>
            <translation>Ограждение с дополнительным текстом после языка, например ```js title=&quot;app.js&quot;, подсвечивается и подписывается по языку, как на GitHub.</translation>
        </message>
        <message>
            <source>Markdown syntax reference</source>
            <translation>Справочник по синтаксису Markdown</translation>
        </message>
        <message>
            <source>%1 has a new section on how Tarvel shows every piece of Markdown, with the cases that surprise.</source>
            <translation>На %1 появился раздел о том, как Tarvel показывает каждый элемент Markdown, с неожиданными случаями.</translation>
        </message>
        <message>
            <source>What’s New in Tarvel</source>
            <translation>Что нового в Tarvel</translation>
        </message>
        <message>
            <source>Tarvel has been updated</source>
            <translation>Tarvel обновлён</translation>
        </message>
        <message>
            <source>Version %1</source>
            <translation>Версия %1</translation>
        </message>
        <message>
            <source>What’s New</source>
            <translation>Что нового</translation>
        </message>
        <message>
            <source>Full Changelog on %1</source>
            <translation>Полный список изменений на %1</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::WindowAnnouncements</name>
        <message>
            <source>Couldn’t Save “%1”. %2</source>
            <translation>Не удалось сохранить «%1». %2</translation>
        </message>
        <message>
            <source>“%1” changed on disk. Autosave is paused for this page.</source>
            <translation>«%1» изменена на диске. Автосохранение этой страницы приостановлено.</translation>
        </message>
        <message>
            <source>Moved to %1</source>
            <translation>Перемещена в %1</translation>
        </message>
        <message>
            <source>Updated from Disk</source>
            <translation>Обновлена с диска</translation>
        </message>
        <message>
            <source>“%1” was deleted on disk. The text shown is the last version Tarvel had.</source>
            <translation>«%1» удалена с диска. Показан последний текст, который был у Tarvel.</translation>
        </message>
        <message>
            <source>Folder Unavailable. “%1” is no longer available; edits are kept in this window.</source>
            <translation>Папка недоступна. «%1» больше недоступна; правки сохранены в этом окне.</translation>
        </message>
        <message>
            <source>“%1” is available again.</source>
            <translation>«%1» снова доступна.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::WindowPalettes</name>
        <message>
            <source>↑↓ Select</source>
            <translation>↑↓ Выбрать</translation>
        </message>
        <message>
            <source>↵ Open</source>
            <translation>↵ Открыть</translation>
        </message>
        <message>
            <source>Ctrl+Shift+↵ New Window</source>
            <translation>Ctrl+Shift+↵ Новое окно</translation>
        </message>
        <message>
            <source>Titles only: Quick Open Shift+Ctrl+O</source>
            <translation>Только заголовки: быстрое открытие Shift+Ctrl+O</translation>
        </message>
        <message>
            <source>Full-text search: Shift+Ctrl+F</source>
            <translation>Полнотекстовый поиск: Shift+Ctrl+F</translation>
        </message>
        <message>
            <source>Search documentation</source>
            <translation>Поиск по документации</translation>
        </message>
        <message>
            <source>Quick Open</source>
            <translation>Быстрое открытие</translation>
        </message>
        <message>
            <source>Indexing pages — %1 of %2; results so far</source>
            <translation>Индексация страниц — %1 из %2; результаты пока неполные</translation>
        </message>
        <message>
            <source>%1 New Window</source>
            <translation>%1 Новое окно</translation>
        </message>
        <message>
            <source>Titles only: Quick Open %1</source>
            <translation>Только заголовки: быстрое открытие %1</translation>
        </message>
        <message>
            <source>Full-text search: %1</source>
            <translation>Полнотекстовый поиск: %1</translation>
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
        <name>Tarvel::WindowTabHost</name>
        <message>
            <source>Window Tabs</source>
            <translation>Вкладки окна</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::WindowTitles</name>
        <message>
            <source>Table in %1</source>
            <translation>Таблица — %1</translation>
        </message>
        <message>
            <source>⚠ Folder Unavailable</source>
            <translation>⚠ Папка недоступна</translation>
        </message>
        <message>
            <source>New page in %1</source>
            <translation>Новая страница в разделе «%1»</translation>
        </message>
        <message>
            <source>Read Only</source>
            <translation>Только чтение</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::WindowToolbar</name>
        <message>
            <source>Toolbar</source>
            <translation>Панель инструментов</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Готово</translation>
        </message>
        <message>
            <source>Back to the page (Esc or Ctrl+Alt+Return)</source>
            <translation>Вернуться к странице (Esc или Ctrl+Alt+Return)</translation>
        </message>
        <message>
            <source>Outline</source>
            <translation>Оглавление</translation>
        </message>
        <message>
            <source>Show Outline (Ctrl+Alt+O)</source>
            <translation>Показать оглавление (Ctrl+Alt+O)</translation>
        </message>
        <message>
            <source>Exit Focus</source>
            <translation>Выйти из фокуса</translation>
        </message>
        <message>
            <source>Exit Focus Mode (Shift+Ctrl+Return)</source>
            <translation>Выйти из режима фокуса (Shift+Ctrl+Return)</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Назад</translation>
        </message>
        <message>
            <source>Forward</source>
            <translation>Вперёд</translation>
        </message>
        <message>
            <source>Allow Editing</source>
            <translation>Разрешить правку</translation>
        </message>
        <message>
            <source>Turn off Read Only for this page</source>
            <translation>Снять режим «Только чтение» для этой страницы</translation>
        </message>
        <message>
            <source>Mode: %1 (Ctrl+1, Ctrl+2, Ctrl+3)</source>
            <translation>Режим: %1 (Ctrl+1, Ctrl+2, Ctrl+3)</translation>
        </message>
        <message>
            <source>Mode</source>
            <translation>Режим</translation>
        </message>
        <message>
            <source>Preview Side by Side</source>
            <translation>Просмотр рядом</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Поиск</translation>
        </message>
        <message>
            <source>Search Documentation (Shift+Ctrl+F)</source>
            <translation>Поиск по документации (Shift+Ctrl+F)</translation>
        </message>
        <message>
            <source>More</source>
            <translation>Ещё</translation>
        </message>
        <message>
            <source>Search Documentation…</source>
            <translation>Поиск по документации…</translation>
        </message>
        <message>
            <source>Read Only</source>
            <translation>Только чтение</translation>
        </message>
        <message>
            <source>Enter Focus Mode</source>
            <translation>Войти в режим фокуса</translation>
        </message>
        <message>
            <source>Formatting</source>
            <translation>Форматирование</translation>
        </message>
        <message>
            <source>Formatting (narrow window)</source>
            <translation>Форматирование (узкое окно)</translation>
        </message>
        <message>
            <source>Mode (symbols)</source>
            <translation>Режим (значки)</translation>
        </message>
        <message>
            <source>Mode (menu)</source>
            <translation>Режим (меню)</translation>
        </message>
        <message>
            <source>Page Info</source>
            <translation>Сведения о странице</translation>
        </message>
        <message>
            <source>Outline (Focus Mode)</source>
            <translation>Структура (режим фокусировки)</translation>
        </message>
        <message>
            <source>Exit Focus (Focus Mode)</source>
            <translation>Выйти из фокусировки (режим фокусировки)</translation>
        </message>
        <message>
            <source>Done (expanded table)</source>
            <translation>Готово (развёрнутая таблица)</translation>
        </message>
        <message>
            <source>Back to the page (Esc or %1)</source>
            <translation>Назад к странице (Esc или %1)</translation>
        </message>
        <message>
            <source>Show Outline (%1)</source>
            <translation>Показать структуру (%1)</translation>
        </message>
        <message>
            <source>Exit Focus Mode (%1)</source>
            <translation>Выйти из режима фокусировки (%1)</translation>
        </message>
        <message>
            <source>Mode: %1 (%2)</source>
            <translation>Режим: %1 (%2)</translation>
        </message>
        <message>
            <source>Search Documentation (%1)</source>
            <translation>Поиск по документации (%1)</translation>
        </message>
    </context>
    <context>
        <name>UnsavedPagesAlert</name>
        <message>
            <source>“%1” couldn’t be saved.</source>
            <translation>Не удалось сохранить «%1».</translation>
        </message>
        <message numerus="yes">
            <source>%n pages couldn’t be saved.</source>
            <translation>
                <numerusform>Не удалось сохранить %n страницу.</numerusform>
                <numerusform>Не удалось сохранить %n страницы.</numerusform>
                <numerusform>Не удалось сохранить %n страниц.</numerusform>
            </translation>
        </message>
        <message>
            <source>If you quit, your recent changes will be lost.</source>
            <translation>Если вы завершите работу, последние изменения будут потеряны.</translation>
        </message>
        <message>
            <source>If you close the window, your recent changes will be lost.</source>
            <translation>Если вы закроете окно, последние изменения будут потеряны.</translation>
        </message>
        <message>
            <source>Save a Copy…</source>
            <translation>Сохранить копию…</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Quit Without Saving</source>
            <translation>Завершить без сохранения</translation>
        </message>
        <message>
            <source>Close Without Saving</source>
            <translation>Закрыть без сохранения</translation>
        </message>
        <message>
            <source>It changed on disk while you were editing it.</source>
            <translation>Страница изменилась на диске, пока вы её редактировали.</translation>
        </message>
        <message>
            <source>It was deleted on disk.</source>
            <translation>Страница удалена с диска.</translation>
        </message>
        <message>
            <source>Its folder is not available.</source>
            <translation>Папка страницы недоступна.</translation>
        </message>
        <message>
            <source>“%1” changed on disk.</source>
            <translation>Страница «%1» изменилась на диске.</translation>
        </message>
        <message>
            <source>“%1” was deleted on disk.</source>
            <translation>Страница «%1» удалена с диска.</translation>
        </message>
        <message>
            <source>“%1”: %2</source>
            <translation>«%1»: %2</translation>
        </message>
        <message>
            <source>“%1” is in a folder that is not available.</source>
            <translation>Страница «%1» находится в недоступной папке.</translation>
        </message>
    </context>
    <context>
        <name>UpdateCheckResult</name>
        <message>
            <source>The update information couldn’t be read.</source>
            <translation>Не удалось прочитать сведения об обновлении.</translation>
        </message>
    </context>
    <context>
        <name>Workspace</name>
        <message>
            <source>the disk is full</source>
            <translation>диск заполнен</translation>
        </message>
        <message>
            <source>Tarvel isn’t allowed to write there</source>
            <translation>Tarvel не разрешено записывать туда</translation>
        </message>
        <message>
            <source>the original file can’t be found</source>
            <translation>исходный файл не найден</translation>
        </message>
        <message>
            <source>the original file can’t be read</source>
            <translation>исходный файл не удаётся прочитать</translation>
        </message>
        <message>
            <source>the image can’t be read</source>
            <translation>изображение не удаётся прочитать</translation>
        </message>
        <message>
            <source>a page name can’t contain “/” or “..”</source>
            <translation>имя страницы не может содержать «/» или «..»</translation>
        </message>
        <message>
            <source>no free file name</source>
            <translation>нет свободного имени файла</translation>
        </message>
        <message>
            <source>no free folder name</source>
            <translation>нет свободного имени папки</translation>
        </message>
        <message>
            <source>The file name is not valid UTF-8.</source>
            <translation>Имя файла — не корректный UTF-8.</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>Главная</translation>
        </message>
        <message>
            <source>folders can’t be added</source>
            <translation>папки добавлять нельзя</translation>
        </message>
        <message>
            <source>only ordinary files can be added</source>
            <translation>добавлять можно только обычные файлы</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::InspectorTabs</name>
        <message>
            <source>Inspector</source>
            <translation>Инспектор</translation>
        </message>
        <message>
            <source>Outline</source>
            <translation>Оглавление</translation>
        </message>
        <message>
            <source>Show Outline (Ctrl+Alt+O)</source>
            <translation>Показать оглавление (Ctrl+Alt+O)</translation>
        </message>
        <message>
            <source>Info</source>
            <translation>Сведения</translation>
        </message>
        <message>
            <source>Show Page Info (Ctrl+Alt+I)</source>
            <translation>Показать сведения о странице (Ctrl+Alt+I)</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::OutlineView</name>
        <message>
            <source>Alt-click to collapse every heading at this level</source>
            <translation>Щелчок с Alt свернёт все заголовки этого уровня</translation>
        </message>
        <message>
            <source>Alt-click to expand every heading at this level</source>
            <translation>Щелчок с Alt развернёт все заголовки этого уровня</translation>
        </message>
        <message>
            <source>Go to “%1”</source>
            <translation>Перейти к «%1»</translation>
        </message>
        <message>
            <source>Filter headings</source>
            <translation>Фильтр заголовков</translation>
        </message>
        <message>
            <source>Outline</source>
            <translation>Оглавление</translation>
        </message>
        <message>
            <source>Click to jump · ↑↓ and ↩ from the keyboard · Ctrl+[ returns · drag a heading to move its whole section</source>
            <translation>Щелчок — перейти · ↑↓ и ↩ с клавиатуры · Ctrl+[ — назад · перетащите заголовок, чтобы перенести весь раздел</translation>
        </message>
        <message>
            <source>No headings — use Ctrl+Alt+1–4 to add one.</source>
            <translation>Заголовков нет — добавьте их с помощью Ctrl+Alt+1–4.</translation>
        </message>
        <message>
            <source>No headings match “%1”.</source>
            <translation>Нет заголовков, совпадающих с «%1».</translation>
        </message>
        <message>
            <source>Untitled</source>
            <translation>Без названия</translation>
        </message>
        <message>
            <source>Level %1</source>
            <translation>Уровень %1</translation>
        </message>
        <message>
            <source>Move Section Up</source>
            <translation>Переместить раздел вверх</translation>
        </message>
        <message>
            <source>Move Section Down</source>
            <translation>Переместить раздел вниз</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageInfo</name>
        <message numerus="yes">
            <source>%n words</source>
            <translation>
                <numerusform>%n слово</numerusform>
                <numerusform>%n слова</numerusform>
                <numerusform>%n слов</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n pages</source>
            <comment>Page Info ▸ Size of a long page</comment>
            <translation>
                <numerusform>%n страница</numerusform>
                <numerusform>%n страницы</numerusform>
                <numerusform>%n страниц</numerusform>
            </translation>
        </message>
        <message>
            <source>Letter case differs from %1</source>
            <translation>Регистр букв отличается от %1</translation>
        </message>
        <message>
            <source>No heading “#%1” on that page</source>
            <translation>На той странице нет заголовка «#%1»</translation>
        </message>
        <message>
            <source>The page or file can’t be found</source>
            <translation>Страница или файл не найдены</translation>
        </message>
        <message>
            <source>Points outside this documentation</source>
            <translation>Ведёт за пределы этой документации</translation>
        </message>
        <message>
            <source>Zero KB</source>
            <translation>0 КБ</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageInfoView</name>
        <message>
            <source>Today</source>
            <translation>Сегодня</translation>
        </message>
        <message>
            <source>Yesterday</source>
            <translation>Вчера</translation>
        </message>
        <message>
            <source>Show in File Manager</source>
            <translation>Показать в файловом менеджере</translation>
        </message>
        <message>
            <source>Location</source>
            <translation>Расположение</translation>
        </message>
        <message>
            <source>Updated</source>
            <translation>Изменена</translation>
        </message>
        <message>
            <source>Created</source>
            <translation>Создана</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Размер</translation>
        </message>
        <message>
            <source>Linked From · %1</source>
            <translation>Ссылаются · %1</translation>
        </message>
        <message>
            <source>No pages link here</source>
            <translation>Сюда не ссылается ни одна страница</translation>
        </message>
        <message>
            <source>Open %1; Ctrl-click opens a new tab, Ctrl+Shift-click a new window</source>
            <translation>Открыть «%1»; щелчок с Ctrl — в новой вкладке, с Ctrl+Shift — в новом окне</translation>
        </message>
        <message>
            <source>Attachments · %1</source>
            <translation>Вложения · %1</translation>
        </message>
        <message>
            <source>No attachments</source>
            <translation>Вложений нет</translation>
        </message>
        <message>
            <source>Broken Links · %1</source>
            <translation>Битые ссылки · %1</translation>
        </message>
        <message>
            <source>Markdown</source>
            <translation>Markdown</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::FindBar</name>
        <message>
            <source>Find</source>
            <translation>Найти</translation>
        </message>
        <message>
            <source>Previous Match</source>
            <translation>Предыдущее совпадение</translation>
        </message>
        <message>
            <source>Next Match</source>
            <translation>Следующее совпадение</translation>
        </message>
        <message>
            <source>Match Case</source>
            <translation>Учитывать регистр</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Готово</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Заменить</translation>
        </message>
        <message>
            <source>All</source>
            <translation>Все</translation>
        </message>
        <message>
            <source>Replace All</source>
            <translation>Заменить все</translation>
        </message>
        <message>
            <source>This page can't be edited here, so nothing can be replaced</source>
            <translation>Эту страницу здесь нельзя править, поэтому заменять нечего</translation>
        </message>
        <message numerus="yes">
            <source>%n replaced</source>
            <translation>
                <numerusform>Заменено: %n</numerusform>
                <numerusform>Заменено: %n</numerusform>
                <numerusform>Заменено: %n</numerusform>
            </translation>
        </message>
        <message>
            <source>No matches</source>
            <translation>Нет совпадений</translation>
        </message>
        <message>
            <source>%1 of %2</source>
            <translation>%1 из %2</translation>
        </message>
        <message numerus="yes">
            <source>%n match</source>
            <translation>
                <numerusform>%n совпадение</numerusform>
                <numerusform>%n совпадения</numerusform>
                <numerusform>%n совпадений</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n matches</source>
            <translation>
                <numerusform>%n совпадение</numerusform>
                <numerusform>%n совпадения</numerusform>
                <numerusform>%n совпадений</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PaletteFrame</name>
        <message>
            <source>Esc</source>
            <translation>Esc</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::ToolbarCustomizeSheet</name>
        <message>
            <source>Customize Toolbar</source>
            <translation>Настройка панели инструментов</translation>
        </message>
        <message>
            <source>Choose the items the toolbar shows. Some appear only in a wide or narrow window, in Focus Mode or with a table expanded.</source>
            <translation>Выберите элементы панели инструментов. Некоторые из них видны только в широком или узком окне, в режиме фокусировки или при развёрнутой таблице.</translation>
        </message>
        <message>
            <source>Restore Defaults</source>
            <translation>Восстановить стандартные</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Готово</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::CodeHeaderView</name>
        <message>
            <source>Language</source>
            <translation>Язык</translation>
        </message>
        <message>
            <source>Copied</source>
            <translation>Скопировано</translation>
        </message>
        <message>
            <source>Copy code</source>
            <translation>Копировать код</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::LanguagePicker</name>
        <message>
            <source>Plain Text</source>
            <translation>Обычный текст</translation>
        </message>
        <message>
            <source>Formula</source>
            <translation>Формула</translation>
        </message>
        <message>
            <source>Use “%1”</source>
            <translation>Использовать «%1»</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Язык</translation>
        </message>
        <message>
            <source>Show Line Numbers</source>
            <translation>Показывать номера строк</translation>
        </message>
        <message>
            <source>Line numbers can't be switched in this view.</source>
            <translation>В этом представлении номера строк не переключаются.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::AttachmentAdder</name>
        <message>
            <source>%1 of %2 KB</source>
            <translation>%1 из %2 КБ</translation>
        </message>
        <message>
            <source>%1 of %2 MB</source>
            <translation>%1 из %2 МБ</translation>
        </message>
        <message>
            <source>Waiting to copy %1…</source>
            <translation>Ожидает копирования: %1…</translation>
        </message>
        <message>
            <source>Copying %1… %2</source>
            <translation>Копирование %1… %2</translation>
        </message>
        <message>
            <source>%1 wasn’t added — %2.</source>
            <translation>Файл %1 не добавлен — %2.</translation>
        </message>
        <message>
            <source>Pasted image</source>
            <translation>Вставленное изображение</translation>
        </message>
        <message>
            <source>Replace Image</source>
            <translation>Замена изображения</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::AttachmentPlaceholderView</name>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Try Again</source>
            <translation>Повторить</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>Убрать</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PageAttachmentAdding</name>
        <message>
            <source>Insert</source>
            <translation>Вставить</translation>
        </message>
        <message>
            <source>Images and diagrams (%1)</source>
            <translation>Изображения и диаграммы (%1)</translation>
        </message>
        <message>
            <source>the image can’t be read</source>
            <translation>изображение не удаётся прочитать</translation>
        </message>
        <message>
            <source>the image can’t be converted</source>
            <translation>изображение не удаётся преобразовать</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::BlockInserts</name>
        <message>
            <source>Code Block</source>
            <translation>Блок кода</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::InsertMenu</name>
        <message>
            <source>Basic</source>
            <translation>Основное</translation>
        </message>
        <message>
            <source>Lists</source>
            <translation>Списки</translation>
        </message>
        <message>
            <source>Content</source>
            <translation>Содержимое</translation>
        </message>
        <message>
            <source>Media</source>
            <translation>Медиа</translation>
        </message>
        <message>
            <source>Diagrams</source>
            <translation>Диаграммы</translation>
        </message>
        <message>
            <source>Callouts</source>
            <translation>Выноски</translation>
        </message>
        <message>
            <source>Recent</source>
            <translation>Недавние</translation>
        </message>
        <message>
            <source>Text</source>
            <translation>Текст</translation>
        </message>
        <message>
            <source>Heading 1</source>
            <translation>Заголовок 1</translation>
        </message>
        <message>
            <source>Heading 2</source>
            <translation>Заголовок 2</translation>
        </message>
        <message>
            <source>Heading 3</source>
            <translation>Заголовок 3</translation>
        </message>
        <message>
            <source>Bulleted list</source>
            <translation>Маркированный список</translation>
        </message>
        <message>
            <source>Numbered list</source>
            <translation>Нумерованный список</translation>
        </message>
        <message>
            <source>Task list</source>
            <translation>Список задач</translation>
        </message>
        <message>
            <source>Table</source>
            <translation>Таблица</translation>
        </message>
        <message>
            <source>Code block</source>
            <translation>Блок кода</translation>
        </message>
        <message>
            <source>Quote</source>
            <translation>Цитата</translation>
        </message>
        <message>
            <source>Divider</source>
            <translation>Разделитель</translation>
        </message>
        <message>
            <source>Footnote</source>
            <translation>Сноска</translation>
        </message>
        <message>
            <source>Image…</source>
            <translation>Изображение…</translation>
        </message>
        <message>
            <source>File…</source>
            <translation>Файл…</translation>
        </message>
        <message>
            <source>Mermaid diagram</source>
            <translation>Диаграмма Mermaid</translation>
        </message>
        <message>
            <source>PlantUML diagram</source>
            <translation>Диаграмма PlantUML</translation>
        </message>
        <message>
            <source>Formula</source>
            <translation>Формула</translation>
        </message>
        <message>
            <source>Graphviz diagram</source>
            <translation>Диаграмма Graphviz</translation>
        </message>
        <message>
            <source>D2 diagram</source>
            <translation>Диаграмма D2</translation>
        </message>
        <message>
            <source>nomnoml diagram</source>
            <translation>Диаграмма nomnoml</translation>
        </message>
        <message>
            <source>Pikchr diagram</source>
            <translation>Диаграмма Pikchr</translation>
        </message>
        <message>
            <source>Svgbob diagram</source>
            <translation>Диаграмма Svgbob</translation>
        </message>
        <message>
            <source>WaveDrom timing diagram</source>
            <translation>Временная диаграмма WaveDrom</translation>
        </message>
        <message>
            <source>Vega-Lite chart</source>
            <translation>График Vega-Lite</translation>
        </message>
        <message>
            <source>Vega chart</source>
            <translation>График Vega</translation>
        </message>
        <message>
            <source>Note callout</source>
            <translation>Выноска «Примечание»</translation>
        </message>
        <message>
            <source>Tip callout</source>
            <translation>Выноска «Совет»</translation>
        </message>
        <message>
            <source>Important callout</source>
            <translation>Выноска «Важно»</translation>
        </message>
        <message>
            <source>Warning callout</source>
            <translation>Выноска «Предупреждение»</translation>
        </message>
        <message>
            <source>Caution callout</source>
            <translation>Выноска «Осторожно»</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::InsertMenuView</name>
        <message>
            <source>Insert block — type to filter</source>
            <translation>Вставить блок — начните вводить для отбора</translation>
        </message>
        <message>
            <source>Return inserts the text as typed. Esc closes the menu and keeps it.</source>
            <translation>Return вставит текст как есть. Esc закроет меню и оставит текст.</translation>
        </message>
        <message>
            <source>↑↓ Choose</source>
            <translation>↑↓ Выбор</translation>
        </message>
        <message>
            <source>↵ Insert</source>
            <translation>↵ Вставить</translation>
        </message>
        <message>
            <source>esc Close</source>
            <translation>esc Закрыть</translation>
        </message>
        <message>
            <source>No blocks match “%1”.</source>
            <translation>Нет блоков для «%1».</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::SettingsRules</name>
        <message>
            <source>this documentation</source>
            <translation>этой документации</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::SettingsWindow</name>
        <message>
            <source>Settings</source>
            <translation>Настройки</translation>
        </message>
        <message>
            <source>General</source>
            <translation>Основные</translation>
        </message>
        <message>
            <source>Editor</source>
            <translation>Редактор</translation>
        </message>
        <message>
            <source>Files &amp; Attachments</source>
            <translation>Файлы и вложения</translation>
        </message>
        <message>
            <source>Advanced</source>
            <translation>Дополнительно</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>Язык</translation>
        </message>
        <message>
            <source>Also in your desktop’s region and language settings.</source>
            <translation>Также в настройках региона и языка вашего рабочего стола.</translation>
        </message>
        <message>
            <source>Relaunch Now</source>
            <translation>Перезапустить</translation>
        </message>
        <message>
            <source>The language changes to %1 when Tarvel restarts.</source>
            <translation>Язык сменится на %1 после перезапуска Tarvel.</translation>
        </message>
        <message>
            <source>Appearance</source>
            <translation>Оформление</translation>
        </message>
        <message>
            <source>Accent colour</source>
            <translation>Акцентный цвет</translation>
        </message>
        <message>
            <source>Follows System Settings</source>
            <translation>Как в системных настройках</translation>
        </message>
        <message>
            <source>Opening</source>
            <translation>Запуск</translation>
        </message>
        <message>
            <source>When Tarvel opens</source>
            <translation>При запуске Tarvel</translation>
        </message>
        <message>
            <source>Show the Welcome window when nothing can be reopened</source>
            <translation>Показывать окно приветствия, когда нечего открыть заново</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Справка</translation>
        </message>
        <message>
            <source>Show All… Ctrl+/</source>
            <translation>Показать все… Ctrl+/</translation>
        </message>
        <message>
            <source>Keyboard shortcuts</source>
            <translation>Сочетания клавиш</translation>
        </message>
        <message>
            <source>Editing</source>
            <translation>Редактирование</translation>
        </message>
        <message>
            <source>Pages save automatically about a second after you stop typing, and when you switch pages or windows. Ctrl+S saves immediately.</source>
            <translation>Страницы сохраняются сами примерно через секунду после того, как вы перестали печатать, а также при переходе на другую страницу или в другое окно. Ctrl+S сохраняет сразу.</translation>
        </message>
        <message>
            <source>Open pages in</source>
            <translation>Открывать страницы в режиме</translation>
        </message>
        <message>
            <source>Show formatting controls</source>
            <translation>Показывать панель форматирования</translation>
        </message>
        <message>
            <source>Also in View ▸ Hide Formatting Controls</source>
            <translation>Также в меню Вид ▸ Скрыть панель форматирования</translation>
        </message>
        <message>
            <source>Off while the formatting controls are shown</source>
            <translation>Выключена, пока показана панель форматирования</translation>
        </message>
        <message>
            <source>On while the formatting controls are hidden</source>
            <translation>Включена, пока панель форматирования скрыта</translation>
        </message>
        <message>
            <source>Floating toolbar on text selection</source>
            <translation>Плавающая панель при выделении текста</translation>
        </message>
        <message>
            <source>Check spelling while typing</source>
            <translation>Проверять орфографию при вводе</translation>
        </message>
        <message>
            <source>Draw diagrams and formulas</source>
            <translation>Рисовать диаграммы и формулы</translation>
        </message>
        <message>
            <source>Mermaid, PlantUML, D2 and other diagram blocks are drawn on this computer — nothing is sent over the internet. When off, they show as code.</source>
            <translation>Блоки Mermaid, PlantUML, D2 и других диаграмм рисуются на этом компьютере — ничего не отправляется в интернет. Когда выключено, они показаны как код.</translation>
        </message>
        <message>
            <source>Typography</source>
            <translation>Типографика</translation>
        </message>
        <message>
            <source>Page sizes are multiplied by View ▸ Zoom. Sidebar size follows your desktop’s font settings.</source>
            <translation>Размеры на странице умножаются на масштаб из меню Вид ▸ Масштаб. Размер боковой панели следует настройкам шрифтов рабочего стола.</translation>
        </message>
        <message>
            <source>Page font</source>
            <translation>Шрифт страницы</translation>
        </message>
        <message>
            <source>System, 15 pt</source>
            <translation>Системный, 15 пт</translation>
        </message>
        <message>
            <source>Page width</source>
            <translation>Ширина страницы</translation>
        </message>
        <message>
            <source>Comfortable</source>
            <translation>Удобная</translation>
        </message>
        <message>
            <source>Markdown font</source>
            <translation>Шрифт Markdown</translation>
        </message>
        <message>
            <source>Monospace, 13 pt</source>
            <translation>Моноширинный, 13 пт</translation>
        </message>
        <message>
            <source>Markdown</source>
            <translation>Markdown</translation>
        </message>
        <message>
            <source>Show line numbers</source>
            <translation>Показывать номера строк</translation>
        </message>
        <message>
            <source>Wrap long lines</source>
            <translation>Переносить длинные строки</translation>
        </message>
        <message>
            <source>Auto-close brackets and emphasis markers</source>
            <translation>Закрывать скобки и знаки выделения</translation>
        </message>
        <message>
            <source>Scroll Markdown and Preview together</source>
            <translation>Прокручивать Markdown и просмотр вместе</translation>
        </message>
        <message>
            <source>Documentation</source>
            <translation>Документация</translation>
        </message>
        <message>
            <source>These settings apply to %1 and are stored on this computer, not in the folder. They affect new pages and attachments; existing files are never renamed.</source>
            <translation>Эти настройки относятся к «%1» и хранятся на этом компьютере, а не в папке. Они действуют на новые страницы и вложения; существующие файлы никогда не переименовываются.</translation>
        </message>
        <message>
            <source>New pages</source>
            <translation>Новые страницы</translation>
        </message>
        <message>
            <source>File names</source>
            <translation>Имена файлов</translation>
        </message>
        <message>
            <source>“Integration Events” → integration-events.md</source>
            <translation>«Integration Events» → integration-events.md</translation>
        </message>
        <message>
            <source>Offer to rename the file after a title change</source>
            <translation>Предлагать переименовать файл после смены заголовка</translation>
        </message>
        <message>
            <source>On</source>
            <translation>Вкл.</translation>
        </message>
        <message>
            <source>Rename File and Update Links… under the title opens Rename. Files are never renamed while you type.</source>
            <translation>«Переименовать файл и обновить ссылки…» под заголовком открывает переименование. Пока вы печатаете, файлы не переименовываются.</translation>
        </message>
        <message>
            <source>Update links when pages are renamed or moved</source>
            <translation>Обновлять ссылки при переименовании и перемещении страниц</translation>
        </message>
        <message>
            <source>Part of the same Undo step.</source>
            <translation>В том же шаге отмены.</translation>
        </message>
        <message>
            <source>Page with child pages is stored as</source>
            <translation>Страница с вложенными страницами хранится как</translation>
        </message>
        <message>
            <source>Folder with README.md</source>
            <translation>Папка с README.md</translation>
        </message>
        <message>
            <source>Attachments</source>
            <translation>Вложения</translation>
        </message>
        <message>
            <source>Store images and files in</source>
            <translation>Хранить изображения и файлы в</translation>
        </message>
        <message>
            <source>assets/ › page name</source>
            <translation>assets/ › имя страницы</translation>
        </message>
        <message>
            <source>Each page gets a folder of its own, its name and a random code: assets/backend-architecture-k3x9q2/. It is renamed with the page and goes to the Trash with it.</source>
            <translation>У каждой страницы своя папка — её имя и случайный код: assets/backend-architecture-k3x9q2/. Папка переименовывается вместе со страницей и вместе с ней уходит в корзину.</translation>
        </message>
        <message>
            <source>Name pasted screenshots</source>
            <translation>Имена вставленных снимков экрана</translation>
        </message>
        <message>
            <source>When an image is removed from a page</source>
            <translation>Когда изображение убрано со страницы</translation>
        </message>
        <message>
            <source>Keep the file</source>
            <translation>Оставлять файл</translation>
        </message>
        <message>
            <source>File ▸ Unused Attachments… finds files no page links to.</source>
            <translation>Файл ▸ Неиспользуемые вложения… находит файлы, на которые не ссылается ни одна страница.</translation>
        </message>
        <message>
            <source>Order</source>
            <translation>Порядок</translation>
        </message>
        <message>
            <source>Manual page order</source>
            <translation>Ручной порядок страниц</translation>
        </message>
        <message>
            <source>Saved in a small .pages file per folder — the only file Tarvel adds.</source>
            <translation>Хранится в небольшом файле .pages в каждой папке — это единственный файл, который добавляет Tarvel.</translation>
        </message>
        <message>
            <source>Sidebar</source>
            <translation>Боковая панель</translation>
        </message>
        <message>
            <source>Show file extensions</source>
            <translation>Показывать расширения файлов</translation>
        </message>
        <message>
            <source>Show hidden files and folders</source>
            <translation>Показывать скрытые файлы и папки</translation>
        </message>
        <message>
            <source>Section page file</source>
            <translation>Файл страницы раздела</translation>
        </message>
        <message>
            <source>Safety</source>
            <translation>Безопасность</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Сбросить</translation>
        </message>
        <message>
            <source>Warnings you chose not to see again</source>
            <translation>Предупреждения, которые вы решили больше не видеть</translation>
        </message>
        <message>
            <source>Nothing has been hidden yet.</source>
            <translation>Пока ничего не скрыто.</translation>
        </message>
        <message>
            <source>Copies kept before replacing a file</source>
            <translation>Копии перед заменой файла</translation>
        </message>
        <message>
            <source>Moved to the Trash</source>
            <translation>Перемещаются в корзину</translation>
        </message>
        <message>
            <source>Version control</source>
            <translation>Система контроля версий</translation>
        </message>
        <message>
            <source>Git features are planned; nothing here changes your repository.</source>
            <translation>Возможности Git запланированы; здесь ничто не меняет ваш репозиторий.</translation>
        </message>
        <message>
            <source>Show Git status</source>
            <translation>Показывать состояние Git</translation>
        </message>
        <message>
            <source>Not available in this version.</source>
            <translation>Недоступно в этой версии.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::TableBarView</name>
        <message>
            <source>Expand</source>
            <translation>Развернуть</translation>
        </message>
        <message>
            <source>Expand Table (Ctrl+Alt+Return) — the table alone across the whole window</source>
            <translation>Развернуть таблицу (Ctrl+Alt+Return) — одна таблица во всё окно</translation>
        </message>
        <message>
            <source>Text Width</source>
            <translation>По ширине текста</translation>
        </message>
        <message>
            <source>Page Width</source>
            <translation>По ширине страницы</translation>
        </message>
        <message>
            <source>Back to the width of the text</source>
            <translation>Вернуть ширину текста</translation>
        </message>
        <message>
            <source>Widen this table to the page area — remembered for this table on this computer</source>
            <translation>Расширить таблицу до области страницы — запоминается для этой таблицы на этом компьютере</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::TableAttachmentView</name>
        <message numerus="yes">
            <source>%n columns</source>
            <translation>
                <numerusform>%n столбец</numerusform>
                <numerusform>%n столбца</numerusform>
                <numerusform>%n столбцов</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n rows</source>
            <translation>
                <numerusform>%n строка</numerusform>
                <numerusform>%n строки</numerusform>
                <numerusform>%n строк</numerusform>
            </translation>
        </message>
        <message>
            <source> · scroll sideways</source>
            <translation> · прокрутка вбок</translation>
        </message>
        <message>
            <source>Table, %1, %2</source>
            <translation>Таблица, %1, %2</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::ImageToolbarView</name>
        <message>
            <source>Image</source>
            <translation>Изображение</translation>
        </message>
        <message>
            <source>Size: %1</source>
            <translation>Размер: %1</translation>
        </message>
        <message>
            <source>Fit Width · 75 % · 50 % · Original size</source>
            <translation>По ширине · 75 % · 50 % · Исходный размер</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Размер</translation>
        </message>
        <message>
            <source>Remove from Page (keeps the file) · Show in Folder · Copy Image</source>
            <translation>Убрать со страницы (файл остаётся) · Показать в папке · Скопировать изображение</translation>
        </message>
        <message>
            <source>More image actions</source>
            <translation>Другие действия с изображением</translation>
        </message>
        <message>
            <source>Remove from Page</source>
            <translation>Убрать со страницы</translation>
        </message>
        <message>
            <source>Show in Folder</source>
            <translation>Показать в папке</translation>
        </message>
        <message>
            <source>Copy Image</source>
            <translation>Скопировать изображение</translation>
        </message>
        <message>
            <source>Alt Text…</source>
            <translation>Замещающий текст…</translation>
        </message>
        <message>
            <source>Caption</source>
            <translation>Подпись</translation>
        </message>
        <message>
            <source>Replace…</source>
            <translation>Заменить…</translation>
        </message>
        <message>
            <source>Open Original</source>
            <translation>Открыть оригинал</translation>
        </message>
        <message>
            <source>Fit Width</source>
            <translation>По ширине</translation>
        </message>
        <message>
            <source>Original</source>
            <translation>Исходный</translation>
        </message>
        <message>
            <source>This image’s link is defined elsewhere on the page — edit it in Markdown</source>
            <translation>Ссылка этого изображения задана в другом месте страницы — измените её в Markdown</translation>
        </message>
        <message>
            <source>Show caption under the image</source>
            <translation>Показать подпись под изображением</translation>
        </message>
        <message>
            <source>Open With…</source>
            <translation>Открыть в…</translation>
        </message>
        <message>
            <source>Choose an app to open %1 (Space for Quick Look)</source>
            <translation>Выберите приложение, чтобы открыть %1 (пробел — быстрый просмотр)</translation>
        </message>
        <message>
            <source>Open %1 in %2 (Space for Quick Look)</source>
            <translation>Открыть %1 в %2 (пробел — быстрый просмотр)</translation>
        </message>
        <message>
            <source>its default app</source>
            <translation>приложении по умолчанию</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::ImageEditing</name>
        <message>
            <source>Choose an app to open %1</source>
            <translation>Выберите приложение, чтобы открыть %1</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>Открыть</translation>
        </message>
        <message>
            <source>%1 px</source>
            <translation>%1 пкс</translation>
        </message>
        <message>
            <source>Resize Image</source>
            <translation>Изменение размера изображения</translation>
        </message>
        <message>
            <source>Change Alt Text</source>
            <translation>Изменение замещающего текста</translation>
        </message>
        <message>
            <source>Remove Caption</source>
            <translation>Удаление подписи</translation>
        </message>
        <message>
            <source>Change Caption</source>
            <translation>Изменение подписи</translation>
        </message>
        <message>
            <source>Locate Image</source>
            <translation>Указание файла изображения</translation>
        </message>
        <message>
            <source>Get %1…</source>
            <translation>Установить %1…</translation>
        </message>
        <message>
            <source>Default App</source>
            <translation>Приложение по умолчанию</translation>
        </message>
        <message>
            <source>Other…</source>
            <translation>Другое…</translation>
        </message>
        <message>
            <source>Edit in draw.io (%1)</source>
            <translation>Изменить в draw.io (%1)</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::AltTextForm</name>
        <message>
            <source>Done</source>
            <translation>Готово</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Отменить</translation>
        </message>
        <message>
            <source>Alt text</source>
            <translation>Замещающий текст</translation>
        </message>
        <message>
            <source> — read by screen readers, shown if the image can’t load</source>
            <translation> — читается экранным диктором, показывается, если изображение не загрузится</translation>
        </message>
        <message>
            <source>Separate from the caption · saved in the image link</source>
            <translation>Отдельно от подписи · хранится в ссылке изображения</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::ReplaceForm</name>
        <message>
            <source>Choose File…</source>
            <translation>Выбрать файл…</translation>
        </message>
        <message>
            <source>Paste Image from Clipboard</source>
            <translation>Вставить изображение из буфера обмена</translation>
        </message>
        <message>
            <source>Replace %1</source>
            <translation>Заменить %1</translation>
        </message>
        <message>
            <source>Alt text and caption are kept. The old file stays in assets/ unless the new file has its name.</source>
            <translation>Замещающий текст и подпись сохранятся. Старый файл останется в assets/, если у нового файла не то же имя.</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::DesktopApps</name>
        <message>
            <source>with the BPMN Editor extension</source>
            <translation>с расширением BPMN Editor</translation>
        </message>
        <message>
            <source>with a BPMN plugin</source>
            <translation>с модулем BPMN</translation>
        </message>
        <message>
            <source>with the Draw.io Integration extension</source>
            <translation>с расширением Draw.io Integration</translation>
        </message>
        <message>
            <source>with the Diagrams.net Integration plugin</source>
            <translation>с модулем Diagrams.net Integration</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::ExpandedTableView</name>
        <message>
            <source>Table, scrolls in both directions</source>
            <translation>Таблица, прокручивается в обоих направлениях</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::ExpandedTable</name>
        <message>
            <source>This table is no longer on the page.</source>
            <translation>Этой таблицы больше нет на странице.</translation>
        </message>
        <message>
            <source>Filter rows</source>
            <translation>Фильтр строк</translation>
        </message>
        <message>
            <source>Fit to Window</source>
            <translation>По ширине окна</translation>
        </message>
        <message>
            <source>Natural Width</source>
            <translation>Естественная ширина</translation>
        </message>
        <message>
            <source>Column width</source>
            <translation>Ширина столбцов</translation>
        </message>
        <message>
            <source>Freeze First Column</source>
            <translation>Закрепить первый столбец</translation>
        </message>
        <message>
            <source>Zoom Out (Ctrl+−)</source>
            <translation>Уменьшить (Ctrl+−)</translation>
        </message>
        <message>
            <source>Zoom Out</source>
            <translation>Уменьшить</translation>
        </message>
        <message>
            <source>Zoom In (Ctrl++)</source>
            <translation>Увеличить (Ctrl++)</translation>
        </message>
        <message>
            <source>Zoom In</source>
            <translation>Увеличить</translation>
        </message>
        <message>
            <source>Open in New Window</source>
            <translation>Открыть в новом окне</translation>
        </message>
        <message>
            <source>Open this table in its own window — move it to another display or make it full screen</source>
            <translation>Открыть эту таблицу в отдельном окне — перенести её на другой экран или развернуть на весь экран</translation>
        </message>
        <message numerus="yes">
            <source>%1 of %n row</source>
            <translation>
                <numerusform>%1 из %n строки</numerusform>
                <numerusform>%1 из %n строк</numerusform>
                <numerusform>%1 из %n строк</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%1 of %n rows</source>
            <translation>
                <numerusform>%1 из %n строки</numerusform>
                <numerusform>%1 из %n строк</numerusform>
                <numerusform>%1 из %n строк</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n column</source>
            <translation>
                <numerusform>%n столбец</numerusform>
                <numerusform>%n столбца</numerusform>
                <numerusform>%n столбцов</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n columns</source>
            <translation>
                <numerusform>%n столбец</numerusform>
                <numerusform>%n столбца</numerusform>
                <numerusform>%n столбцов</numerusform>
            </translation>
        </message>
        <message>
            <source>No rows match “%1”.</source>
            <translation>Нет строк, подходящих под «%1».</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::ExpandedTablePane</name>
        <message>
            <source>Table</source>
            <translation>Таблица</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::TableWindow</name>
        <message>
            <source>Table</source>
            <translation>Таблица</translation>
        </message>
        <message>
            <source>This table is no longer on the page.</source>
            <translation>Этой таблицы больше нет на странице.</translation>
        </message>
        <message>
            <source>Table in %1</source>
            <translation>Таблица на странице «%1»</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::CellEditorFrame</name>
        <message>
            <source>Table cell</source>
            <translation>Ячейка таблицы</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::DiagramAttachmentView</name>
        <message>
            <source>Drawing…</source>
            <translation>Рисуется…</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::DiagramFileFooter</name>
        <message>
            <source>Earlier Pages</source>
            <translation>Предыдущие страницы</translation>
        </message>
        <message>
            <source>Later Pages</source>
            <translation>Следующие страницы</translation>
        </message>
        <message>
            <source>All Pages</source>
            <translation>Все страницы</translation>
        </message>
        <message>
            <source>Edit in %1</source>
            <translation>Изменить в %1</translation>
        </message>
        <message>
            <source>Opens a copy of this diagram on %1</source>
            <translation>Открывает копию этой диаграммы на %1</translation>
        </message>
        <message>
            <source>Page %1</source>
            <translation>Страница %1</translation>
        </message>
        <message>
            <source>%1 of %2</source>
            <translation>%1 из %2</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::DiagramHeaderView</name>
        <message>
            <source>Edit Source</source>
            <translation>Изменить исходный код</translation>
        </message>
        <message>
            <source>Copied</source>
            <translation>Скопировано</translation>
        </message>
        <message>
            <source>Copy</source>
            <translation>Копировать</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::PagePicker</name>
        <message>
            <source>Page</source>
            <translation>Страница</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::TableController</name>
        <message>
            <source>Row</source>
            <translation>Строка</translation>
        </message>
        <message>
            <source>Insert Row Above</source>
            <translation>Вставить строку выше</translation>
        </message>
        <message>
            <source>Insert Row Below</source>
            <translation>Вставить строку ниже</translation>
        </message>
        <message>
            <source>Duplicate Row</source>
            <translation>Дублировать строку</translation>
        </message>
        <message>
            <source>Copy as Spreadsheet Data</source>
            <translation>Копировать как данные таблицы</translation>
        </message>
        <message>
            <source>Clear Contents</source>
            <translation>Очистить содержимое</translation>
        </message>
        <message>
            <source>Delete Row</source>
            <translation>Удалить строку</translation>
        </message>
        <message>
            <source>Paste</source>
            <translation>Вставить</translation>
        </message>
        <message>
            <source>Pasting these cells makes the table very large.</source>
            <translation>После вставки этих ячеек таблица станет очень большой.</translation>
        </message>
        <message>
            <source>The table would have more than 1,000 columns or 100,000 rows, which makes the page slow to show and edit.</source>
            <translation>В таблице будет больше 1000 столбцов или 100 000 строк, и страница будет медленно показываться и редактироваться.</translation>
        </message>
        <message>
            <source>Paste Anyway</source>
            <translation>Всё равно вставить</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::TableRailsView</name>
        <message>
            <source>Move Up</source>
            <translation>Переместить вверх</translation>
        </message>
        <message>
            <source>Move Down</source>
            <translation>Переместить вниз</translation>
        </message>
        <message>
            <source>Move Left</source>
            <translation>Переместить влево</translation>
        </message>
        <message>
            <source>Move Right</source>
            <translation>Переместить вправо</translation>
        </message>
        <message>
            <source>Table rows and columns</source>
            <translation>Строки и столбцы таблицы</translation>
        </message>
        <message>
            <source>Select Header Row</source>
            <translation>Выделить строку заголовка</translation>
        </message>
        <message>
            <source>Select Row %1</source>
            <translation>Выделить строку %1</translation>
        </message>
        <message>
            <source>Select Column %1</source>
            <translation>Выделить столбец %1</translation>
        </message>
        <message>
            <source>Header row selected</source>
            <translation>Выделена строка заголовка</translation>
        </message>
        <message>
            <source>Row %1 selected</source>
            <translation>Выделена строка %1</translation>
        </message>
        <message>
            <source>Column %1 selected</source>
            <translation>Выделен столбец %1</translation>
        </message>
        <message>
            <source>Cells from row %1, column %2 to row %3, column %4 selected</source>
            <translation>Выделены ячейки от строки %1, столбца %2 до строки %3, столбца %4</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::TableColumnToolbarHost</name>
        <message>
            <source>Sort A→Z</source>
            <translation>Сортировать А→Я</translation>
        </message>
        <message>
            <source>Sorts whole rows, keeps the header row, undoable</source>
            <translation>Сортирует строки целиком, строку заголовков оставляет на месте, можно отменить</translation>
        </message>
        <message>
            <source>Insert Column Right</source>
            <translation>Вставить столбец справа</translation>
        </message>
        <message>
            <source>Insert Column Left · Clear Contents · Delete Column</source>
            <translation>Вставить столбец слева · Очистить содержимое · Удалить столбец</translation>
        </message>
        <message>
            <source>More column actions</source>
            <translation>Другие действия со столбцом</translation>
        </message>
        <message>
            <source>Insert Column Left</source>
            <translation>Вставить столбец слева</translation>
        </message>
        <message>
            <source>Clear Contents</source>
            <translation>Очистить содержимое</translation>
        </message>
        <message>
            <source>Delete Column</source>
            <translation>Удалить столбец</translation>
        </message>
        <message>
            <source>Align Left</source>
            <translation>По левому краю</translation>
        </message>
        <message>
            <source>Align Center</source>
            <translation>По центру</translation>
        </message>
        <message>
            <source>Align Right</source>
            <translation>По правому краю</translation>
        </message>
        <message>
            <source>Column “%1”</source>
            <translation>Столбец «%1»</translation>
        </message>
        <message>
            <source>Column %1</source>
            <translation>Столбец %1</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::DiagramProcess</name>
        <message>
            <source>The drawing process ended</source>
            <translation>Процесс рисования завершился</translation>
        </message>
        <message>
            <source>The drawing process sent a malformed message</source>
            <translation>Процесс рисования прислал испорченное сообщение</translation>
        </message>
    </context>
    <context>
        <name>Tarvel::ProcessDiagramPage</name>
        <message>
            <source>The drawing page did not load in time</source>
            <translation>Страница рисования не загрузилась вовремя</translation>
        </message>
        <message>
            <source>The drawing process did not start</source>
            <translation>Процесс рисования не запустился</translation>
        </message>
        <message>
            <source>The drawing process ended</source>
            <translation>Процесс рисования завершился</translation>
        </message>
    </context>
</TS>
