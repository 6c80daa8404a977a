#pragma once

// Where what a removal takes goes: the user's choice, handed unchanged from
// the delete flow to every floor that removes something. The Trash item
// always empties the Trash for good, whatever the choice.
enum class Disposal {
    toTrash,
    permanently,
};
