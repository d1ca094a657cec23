#include "PresetLoader.h"

#include "FileResource.h"
#include "Halvo.h"
#include "IPlugStructs.h"
#include "PresetFile.h"
#include "PresetUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>

PresetLoader::PresetLoader(Halvo* plug) : plug(plug) {
    sem_init(&wakeUp, 0, 0);
    worker = std::thread([this] { run(); });
}

PresetLoader::~PresetLoader() {
    stop();
    sem_destroy(&wakeUp);
}

void PresetLoader::stop() {
    stopping.store(true);
    wake();
    if (worker.joinable()) worker.join();
}

void PresetLoader::wake() {
    sem_post(&wakeUp);
}

void PresetLoader::accept(Request request) {
    pending.store(request);
    loading.store(true);
    wake();
}

void PresetLoader::requestFile(const std::string& path, const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        pendingPath = path;
        pendingName = name;
        pending.store(kFile);
    }
    loading.store(true);
    wake();
}

void PresetLoader::requestStep(bool next) {
    accept(next ? kNext : kPrevious);
}

void PresetLoader::requestCommands() {
    commandsPosted.fetch_add(1);
    wake();
}

void PresetLoader::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(idleMutex);
    idle.wait(lock, [this] {
        return stopped ||
               (!loading.load() && pending.load() == kNone && commandsRun.load() == commandsPosted.load());
    });
}

void PresetLoader::runCommands() {
    // The commands of every hand-over counted here were posted before it was counted.
    const unsigned posted = commandsPosted.load();
    if (posted == commandsRun.load()) return;
    try {
        plug->runPostedCommands();
    } catch (...) {
        // A command that throws (memory ran out) is dropped; the worker lives on.
    }
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        commandsRun.store(posted);
    }
    idle.notify_all();
}

void PresetLoader::run() {
    while (!stopping.load()) {
        while (sem_wait(&wakeUp) != 0 && errno == EINTR) {
        }
        while (!stopping.load()) {
            runCommands();
            const int request = pending.exchange(kNone);
            if (request == kNone) {
                {
                    std::lock_guard<std::mutex> lock(idleMutex);
                    loading.store(false);
                }
                // A request accepted between the exchange and the flag's clearing sets it again.
                if (pending.load() == kNone) {
                    idle.notify_all();
                    break;
                }
                loading.store(true);
                continue;
            }
            try {
                handle(static_cast<Request>(request));
            } catch (...) {
                // A load that throws (memory ran out) changes nothing; the worker lives on.
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        loading.store(false);
        stopped = true;
    }
    idle.notify_all();
}

void PresetLoader::handle(Request request) {
    if (request == kNext || request == kPrevious) {
        // A file the step chooses comes back here as a file request.
        if (PresetUtil* menu = stepMenu.load()) menu->step(request == kNext);
        return;
    }
    std::string path;
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        // A newer request replaced this one while it waited: load the newer.
        path = pendingPath;
    }
    std::size_t size = 0;
    FileResource::regularFileSize(path, &size);
    FileLoaderRunnable::run(path, plug, static_cast<int>(std::min<std::size_t>(size, INT_MAX)),
                            plug->hostRestoreCount());
}

bool FileLoaderRunnable::run(std::string path, Halvo* plug, int size, unsigned restoresAtRequest) {
    if (!plug) return false;
    ByteChunk chunk;
    const bool read = FileResource().decompress_one_file(&path, size, &chunk);
    const std::size_t n = static_cast<std::size_t>(chunk.Size());
    const PresetFile::Header header = PresetFile::parseHeader(chunk.Data(), n);
    if (!read || !PresetFile::holdsState(n)) {
        plug->presetNotLoaded();
        return false;
    }
    // While the preset is applied, the preset buttons and the key areas' ranges and channels are
    // grayed out and take no clicks; they come back however the load ends.
    struct GrayedWhileLoading {
        Halvo* plug;
        explicit GrayedWhileLoading(Halvo* plug) : plug(plug) {
            plug->disableControlsWhenTransportRunning(true);
        }
        ~GrayedWhileLoading() { plug->disableControlsWhenTransportRunning(false); }
    } grayed(plug);
    return plug->applyPreset(&chunk, header, restoresAtRequest);
}
