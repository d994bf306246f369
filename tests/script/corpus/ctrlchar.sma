#pragma ctrlchar '\'
main() {
    print("back\\slash and \"quotes\"\n")
}
