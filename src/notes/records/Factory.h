#pragma once

class QObject;

namespace logic::note {

class Folder;

class Factory
{
public:
    Factory() = delete;
    // The root folder: id 0, named "Мои записи".
    static Folder *createRoot(QObject *parent);
};

} // namespace logic::note
