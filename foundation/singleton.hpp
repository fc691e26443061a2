#pragma once
// Plain process-wide object: made on first use, gone only when asked.

template <class T>
class Singleton {
public:
    // Made on first use through T's own constructor, which T may keep private by
    // declaring `friend class Singleton<T>;`.
    static T& Instance() {
        Create();
        return *_instance;
    }

    // Does nothing while an instance exists.
    static void Create() {
        if (_instance == nullptr) _instance = new T();
    }

    // Forgets the instance; the next Instance() makes a new one.
    static void Destroy() {
        T* old = _instance;
        _instance = nullptr;
        delete old;
    }

    static bool HasInstance() { return _instance != nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    // A bare pointer on purpose: a singleton still in use by another static's destructor at exit
    // must not have been torn down already. What is left at exit is reclaimed by the OS.
    static inline T* _instance = nullptr;
};
