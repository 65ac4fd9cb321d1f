// The external browsers, for when there is no collaboration pane: each
// starts a browser program with the address, and the list tries them in
// turn, the desktop's default first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/sysobj.h"

class urlBrowser : public sysObj {
    SYS_DECLARE_DYNAMIC(urlBrowser, sysObj)

    explicit urlBrowser(std::string name = std::string()) : name_(std::move(name)) {}
    ~urlBrowser() override = default;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    virtual bool IsDefault() const { return false; }
    // Starts the program of that name with the address as its argument;
    // false without a main window or a name, or when it does not start.
    virtual bool Open(const std::string& address);

private:
    std::string name_;
};

// The desktop's default browser, through its opener program.
class urlDesktop : public urlBrowser {
    SYS_DECLARE_DYNAMIC(urlDesktop, urlBrowser)

    urlDesktop() : urlBrowser("xdg-open") {}
    bool IsDefault() const override { return true; }
};

class urlView : public sysObj {
    SYS_DECLARE_DYNAMIC(urlView, sysObj)

    urlView();
    ~urlView() override = default;
    urlView(const urlView&) = delete;
    urlView& operator=(const urlView&) = delete;

    virtual int GetCount() const { return static_cast<int>(browsers_.size()); }
    // Null outside the list.
    virtual urlBrowser* GetAt(int index) const;
    virtual void Add(std::unique_ptr<urlBrowser> browser);
    virtual void Remove(urlBrowser* browser);
    // Null outside the list.
    virtual std::unique_ptr<urlBrowser> RemoveAt(int index);
    // Tries the browsers in order, the default one moved first; true when
    // one started.
    virtual bool Open(const std::string& address);
    virtual void MoveDefaultFirst();

private:
    std::vector<std::unique_ptr<urlBrowser>> browsers_;
};
