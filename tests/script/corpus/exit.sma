stop() {
    print("stopping^n")
    exit
}

main() {
    print("before^n")
    stop()
    print("never^n")
}
