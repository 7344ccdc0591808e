/*
 * Builds the tree's top folder with a fixed id and a translatable name.
 */
#include "Factory.h"

#include "Folder.h"

namespace logic::note {

Folder *Factory::createRoot(QObject *parent)
{
    auto *root = new Folder(parent);
    root->setId(0);
    root->setName(QObject::tr("Мои записи"));
    return root;
}

} // namespace logic::note
