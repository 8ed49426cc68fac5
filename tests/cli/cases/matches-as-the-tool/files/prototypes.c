int f(int);
int g(int);
int main(void)
{
    return 0;
}
