#pragma once

class QListView;

namespace app {

// Makes a list as tall as its rows, so that it scrolls with the page around
// it instead of on its own: the height follows every relayout of the rows
// (batched layouts, opened cards, a new model). A wheel turned over it
// scrolls the page.
void fitListToRows(QListView* list);

} // namespace app
