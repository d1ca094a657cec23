// The plug-in's editor surface. It holds what the plug-in base relies on: the surface is
// prepared when attached and refreshes its controls after a state restore.
#pragma once

class IPlugBase;

class IGraphics {
public:
    IGraphics(IPlugBase* plug, int w, int h, int fps);
    virtual ~IGraphics() = default;
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    // Makes the drawing surfaces; called by IPlugBase::AttachGraphics under the plug-in mutex.
    void PrepDraw();
    // Sets every control bound to a parameter from the parameter's value (after a restore).
    void updateAfterSerialize();

    IPlugBase* GetPlug() const { return plug; }
    int Width() const { return width; }
    int Height() const { return height; }
    int FPS() const { return fps; }

protected:
    IPlugBase* plug;
    int width;
    int height;
    int fps;
};
