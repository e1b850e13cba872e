#pragma once

class QComboBox;

namespace app {

struct HomeBooks;

// The home's year list, labelled "Ano" beside it: the current year and each
// year that holds a commercial entry, newest first; with history, "Todos os
// anos" (value 0) first. Shows selected (0: all years), else the first item.
void yearSelector(QComboBox& box, const HomeBooks& books, int selected, bool history = false);

} // namespace app
