main()
    print("Hello, world!^n")
