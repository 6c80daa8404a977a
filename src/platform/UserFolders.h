#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// Where the desktop keeps the user's things. The base folders of the
// freedesktop rules ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME), and
// the user folders that `user-dirs.dirs` names in the session's language: an
// Italian desktop keeps its downloads in ~/Scaricati and its pictures in
// ~/Immagini. Every place that needs one of them asks here.
class UserFolders {
public:
    enum class Kind { desktop, download, templates, publicShare, documents, music, pictures, videos };
    static constexpr std::array<Kind, 8> allKinds = {Kind::desktop,   Kind::download, Kind::templates,
                                                     Kind::publicShare, Kind::documents, Kind::music,
                                                     Kind::pictures,  Kind::videos};

    // The variable when it holds an absolute path (the rules ignore any
    // other), else the default under the home folder; standardized.
    [[nodiscard]] static QString dataHome();   // ~/.local/share
    [[nodiscard]] static QString configHome(); // ~/.config
    [[nodiscard]] static QString stateHome();  // ~/.local/state

    // The user folders as `user-dirs.dirs` in the config home names them now.
    // A missing or unreadable file, an entry that names the home folder itself
    // (the desktop's way of turning a folder off) or one it cannot read leaves
    // that folder at its English default.
    [[nodiscard]] static UserFolders read();
    // The same from the file's text, `home` standing for $HOME.
    [[nodiscard]] static UserFolders parse(const QByteArray& text, const QString& home);

    // The folder of that kind: a standardized absolute path, which need not exist.
    [[nodiscard]] QString path(Kind kind) const { return paths_[std::size_t(kind)]; }
private:
    std::array<QString, allKinds.size()> paths_;
};
