// Developer blocks: dropped unless developer_script is set.
main()
{
    println("before");
    /#
    println("developer block");
    devonly();
    #/
    println("after");
}

/#
devonly()
{
    println("developer function");
}
#/
