#pragma once

#include <QList>

namespace logic::note {

class Node;

// Node pointers in order; does not own the nodes.
using NodeList = QList<Node *>;

} // namespace logic::note
