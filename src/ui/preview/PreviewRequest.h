#pragma once

#include <QString>
#include <functional>
#include <optional>

// How a view asks for a file to be shown in the preview window, or for the
// preview to close. The window that owns the preview hands one to the views
// below it (disk-map tiles, result rows); a default-made request does nothing,
// so a view outside such a window can ask without effect and without error.
class PreviewRequest {
public:
    // Receives the file to show, or none to close the preview.
    using Handler = std::function<void(const std::optional<QString>& path)>;

    PreviewRequest() = default;
    explicit PreviewRequest(Handler handler) : handler_(std::move(handler)) {}

    void show(const QString& path) const { set(path); }
    void close() const { set(std::nullopt); }
    void set(const std::optional<QString>& path) const
    {
        if (handler_)
            handler_(path);
    }

private:
    Handler handler_;
};
