#pragma once

#include <QList>

class QQuickWidget;
class QQuickWindow;
class QSGTexture;

// Frees the pictures a QQuickWidget's scene drew once its scene graph ends
// (the widget going, or its window changing). Qt 5.15's software renderer
// keeps a texture for every picture a scene drew in the render context of
// that scene and never deletes them when the context is invalidated: each
// page shown and then destroyed left its pictures behind, with the images
// they share (Administration and Notes, about 140 KiB per sign-in). The
// OpenGL renderer frees its own, and then there is nothing left to free here.
//
//   QuickSceneTextures::attach(this); // in the QQuickWidget's constructor
class QuickSceneTextures
{
public:
    // Frees what the scene of `widget` still holds each time its scene graph
    // is invalidated. Once per widget.
    static void attach(QQuickWidget *widget);
    // The textures the render context of `scene` holds now, the ones it will
    // delete at its next sync included.
    static QList<QSGTexture *> held(QQuickWindow *scene);
};
