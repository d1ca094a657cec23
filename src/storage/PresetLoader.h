// The plug-in's preset worker: one thread per instance, asleep until asked. It loads main
// presets off the editor and audio threads and steps through the main preset menu.
//
// Requests: the editor thread asks for a file (path and name); the audio thread asks for the
// next or previous preset by storing an atomic and posting a semaphore: no allocation, no lock.
// A request replaces any request still waiting, so the latest choice is loaded after the load
// under way. The loading flag is set when a request is accepted and cleared once nothing is
// left to do, on every path.
//
// The file is read and decompressed without any lock; the state is then applied under the
// plug-in's mutex (FileLoaderRunnable).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <semaphore.h>

class Halvo;
class PresetUtil;

class PresetLoader {
public:
    // Starts the worker.
    explicit PresetLoader(Halvo* plug);
    // Stops and joins the worker: a load under way finishes first, requests still waiting are
    // dropped. Do not hold the plug-in's mutex here.
    ~PresetLoader();
    // What the destructor does, for an owner whose pointer to this loader the worker still
    // reads while it ends; afterwards the worker is gone. Calling it again does nothing.
    void stop();
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    // Editor thread (or the worker itself, when a step chose a file).
    void requestFile(const std::string& path, const std::string& name);
    // Audio thread: no allocation, no lock.
    void requestStep(bool next);
    // Audio thread: the plug-in's handed-over commands are to be run (no allocation, no lock).
    void requestCommands();
    // The menu that steps go through; null makes steps do nothing.
    void setStepMenu(PresetUtil* menu) { stepMenu.store(menu); }

    bool isLoading() const { return loading.load(); }
    // Blocks until no request waits, no load runs and no handed-over command waits (editor
    // thread, tests).
    void waitUntilIdle();

private:
    enum Request { kNone, kFile, kNext, kPrevious };

    void accept(Request request);
    void run();
    void handle(Request request);
    void runCommands();
    void wake();

    Halvo* plug;
    sem_t wakeUp;
    std::atomic<bool> stopping{false};
    std::atomic<int> pending{kNone};
    std::atomic<bool> loading{false};
    std::atomic<PresetUtil*> stepMenu{nullptr};
    // Counts the hand-overs; the worker keeps the count it last saw before running the commands,
    // so the two are equal once every hand-over so far has run.
    std::atomic<unsigned> commandsPosted{0};
    std::atomic<unsigned> commandsRun{0};
    // The file request waiting; kind and path change together under this lock (editor and
    // worker only).
    std::mutex requestMutex;
    std::string pendingPath;
    std::string pendingName;
    std::mutex idleMutex;
    std::condition_variable idle;
    bool stopped = false; // under idleMutex
    std::thread worker;
};

// The body of one main-preset load, on the worker: reads and decompresses the file off the
// lock, then under the plug-in's mutex applies its state and texts as one unit. A file that
// cannot be used changes nothing but the status text and the shown name. restoresAtRequest is
// the plug-in's host-restore count when the request was taken up: a host restore since wins.
// True when the preset was applied.
class FileLoaderRunnable {
public:
    static bool run(std::string path, Halvo* plug, int size, unsigned restoresAtRequest);
};
